// The Windows binding of the keyboard source: DirectInput 7 from "DINPUT.DLL".
#pragma once

#include "keyboard/source.h"

KeyboardSource* DirectInputKeyboard();
