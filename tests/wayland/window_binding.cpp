// The window-system suite is not met on Wayland yet: the compositor places and
// sizes the windows, and its own suite would have to say so. The Wayland
// window binding is checked end to end by tests/e2e/saver_wayland.sh.
#include "conformance/window_binding.h"

bool StartWindowBinding(WindowBinding*, std::string* whyNot) {
  *whyNot = "the window suite is not bound on Wayland (see tests/e2e/saver_wayland.sh)";
  return false;
}
void StopWindowBinding() {}
void WaitForTheSystem(int32_t) {}
void PostCloseRequest(WindowHandle) {}
bool PressTab(WindowHandle, std::string* whyNot) {
  *whyNot = "not bound on Wayland";
  return false;
}
bool GetPlaceOnDisplay(WindowHandle, WindowRect*) {
  return false;
}
bool IsOnTop(WindowHandle) {
  return false;
}
