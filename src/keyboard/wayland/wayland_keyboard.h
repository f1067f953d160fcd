// The Wayland binding of the keyboard source: the seat's keys by DirectInput key code.
#pragma once

#include <cstdint>

#include "keyboard/source.h"

KeyboardSource* WaylandKeyboard();

// The DirectInput key code (PC set-1 scan code, 0x80 added for the extended
// keys) of a Linux key code (evdev, as wl_keyboard sends it); 0 for none.
uint8_t DirectInputCodeOfLinuxKey(uint32_t code);
