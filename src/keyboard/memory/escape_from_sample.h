// A driver's way out of the saver: the scripted keyboard with Escape held from
// a chosen sample on, however many frames come before it.
#pragma once

#include <cstdint>

#include "keyboard/source.h"

// The scripted keyboard (ScriptedKeyboard) with Escape added to every state it
// delivers from the given read on, counted from 1 after this call; 0 never.
KeyboardSource* ScriptedKeyboardWithEscapeFrom(int64_t read);
