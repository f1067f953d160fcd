// The X11 binding of the keyboard source: the core protocol's key events by
// DirectInput key code.
#pragma once

#include <cstdint>

#include "keyboard/source.h"

KeyboardSource* X11Keyboard();

// The DirectInput key code of an X key code; 0 for none. X servers on Linux
// number keys as evdev does, plus 8.
uint8_t DirectInputCodeOfX11Key(uint32_t keycode);
