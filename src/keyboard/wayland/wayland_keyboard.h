// The Wayland binding of the keyboard source: the seat's keys by DirectInput key code.
#pragma once

#include <cstdint>

#include "keyboard/linux_key_codes.h"
#include "keyboard/source.h"

KeyboardSource* WaylandKeyboard();
