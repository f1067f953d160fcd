// The headless keyboard source: snapshots and failed reads given by a script.
// Failures of the set-up are put in front of it by a recording wrapper.
#pragma once

#include <cstdint>

#include "keyboard/source.h"

KeyboardSource* ScriptedKeyboard();

// Queues the state that a later GetDeviceState delivers, oldest first. When the
// script runs out, the last snapshot delivered stays (no key held at first).
void ScriptKeyboardSnapshot(const uint8_t state[256]);
// Empties the script: every read from now on delivers this state, until more is scripted.
void HoldScriptedKeys(const uint8_t state[256]);
// Queues a read that fails as an unacquired device does.
void ScriptKeyboardFailure();
// Empties the script and forgets the device.
void ResetScriptedKeyboard();

uint32_t ScriptedKeyboardCooperation();  // the cooperative flags last set
int32_t ScriptedKeyboardReads();         // GetDeviceState calls so far
