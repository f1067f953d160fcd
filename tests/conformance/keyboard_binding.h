// What each binding's test binary gives the keyboard-source suite: the source, a
// window with the keyboard for the device to cooperate with, and a user's hands
// at the keyboard. Defined once per binary in tests/<binding>/keyboard_binding.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keyboard/source.h"

enum class KeyboardBindingKind { Scripted, X11, DirectInput };

struct KeyboardBinding {
  KeyboardBindingKind kind;
  KeyboardSource* source;
  WindowHandle window;  // has the keyboard when the binding has started
};

// Makes the binding ready for one test. False, with the reason in *whyNot, where
// it cannot run on this machine.
bool StartKeyboardBinding(KeyboardBinding* binding, std::string* whyNot);
// After the test has released what it made: every key let go, every window closed.
void StopKeyboardBinding();

// Holds down or lets go of keys, given by DirectInput code, as a user at the
// keyboard would; false when they could not be sent.
bool PressKeys(const std::vector<uint8_t>& codes);
bool ReleaseKeys(const std::vector<uint8_t>& codes);
// Gives the keyboard to another window of this program, and back to the binding's
// window; false when the keyboard did not move.
bool MoveKeyboardAway();
bool BringKeyboardBack();
// Between two reads: lets what the user did reach the device (the window system's
// events are drained as the saver's pump does) and pauses a few milliseconds.
void LetKeysArrive();
