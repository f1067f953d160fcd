// The headless keyboard source: snapshots and failures given by a script.
#pragma once

#include <cstdint>

#include "keyboard/source.h"

KeyboardSource* ScriptedKeyboard();

// Where the keyboard's set-up fails, for fault injection.
enum ScriptedKeyboardFault : int32_t {
  NoKeyboardFault,
  FaultLoadLibrary,
  FaultFindEntry,
  FaultCreateInput,
  FaultCreateDevice,
  FaultSetDataFormat,
};

// Queues the state that a later GetDeviceState delivers, oldest first. When the
// script runs out, the last snapshot delivered stays (no key held at first).
void ScriptKeyboardSnapshot(const uint8_t state[256]);
// Empties the script: every read from now on delivers this state, until more is scripted.
void HoldScriptedKeys(const uint8_t state[256]);
// Queues a read that fails as an unacquired device does.
void ScriptKeyboardFailure();
void ScriptKeyboardFault(ScriptedKeyboardFault fault);
// Empties the script and forgets the device; no fault.
void ResetScriptedKeyboard();

WindowHandle ScriptedKeyboardWindow();   // the cooperative window last set
uint32_t ScriptedKeyboardCooperation();  // the cooperative flags last set
int32_t ScriptedKeyboardReads();         // GetDeviceState calls so far
