// The keyboard suite meets the scripted keyboard: the user's keys are the
// script's state, and another window having the keyboard is a read the script fails.
#include "conformance/keyboard_binding.h"

#include "keyboard/memory/scripted_keyboard.h"

namespace {
uint8_t held[256];
int windowRecord;  // the scripted keyboard never looks at its window: any handle will do
}  // namespace

bool StartKeyboardBinding(KeyboardBinding* binding, std::string*) {
  ResetScriptedKeyboard();
  for (uint8_t& key : held) key = 0;
  *binding = KeyboardBinding{KeyboardBindingKind::Scripted, ScriptedKeyboard(), &windowRecord};
  return true;
}

void StopKeyboardBinding() {
  ResetScriptedKeyboard();
}

bool PressKeys(const std::vector<uint8_t>& codes) {
  for (uint8_t code : codes) held[code] = 0x80;
  HoldScriptedKeys(held);
  return true;
}

bool ReleaseKeys(const std::vector<uint8_t>& codes) {
  for (uint8_t code : codes) held[code] = 0;
  HoldScriptedKeys(held);
  return true;
}

bool MoveKeyboardAway() {
  ScriptKeyboardFailure();
  return true;
}

bool BringKeyboardBack() {
  return true;
}

void LetKeysArrive() {}
