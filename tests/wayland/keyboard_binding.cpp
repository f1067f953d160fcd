// The keyboard suite is not met on Wayland yet: keys held by wtype end with its
// process. The Wayland keyboard is checked end to end by tests/e2e/saver_wayland.sh.
#include "conformance/keyboard_binding.h"

bool StartKeyboardBinding(KeyboardBinding*, std::string* whyNot) {
  *whyNot = "the keyboard suite is not bound on Wayland (see tests/e2e/saver_wayland.sh)";
  return false;
}
void StopKeyboardBinding() {}
bool PressKeys(const std::vector<uint8_t>&) {
  return false;
}
bool ReleaseKeys(const std::vector<uint8_t>&) {
  return false;
}
bool MoveKeyboardAway() {
  return false;
}
bool BringKeyboardBack() {
  return false;
}
void LetKeysArrive() {}
