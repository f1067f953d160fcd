// Linux key codes (evdev), which both Wayland and the X servers on Linux send
// (X11's key codes are evdev's plus 8), as DirectInput key codes.
#pragma once

#include <cstdint>

// The DirectInput key code (PC set-1 scan code, 0x80 added for the extended
// keys) of a Linux key code (evdev, as wl_keyboard sends it); 0 for none.
uint8_t DirectInputCodeOfLinuxKey(uint32_t code);
