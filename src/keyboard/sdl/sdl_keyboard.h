// The Linux binding of the keyboard source: SDL's keyboard state by DirectInput key code.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "keyboard/source.h"

KeyboardSource* SdlKeyboard();

// The DirectInput key code (PC set-1 scan code) of an SDL scancode; 0 for none.
uint8_t DirectInputCodeOf(SDL_Scancode scancode);
