// The window-system suite meets the in-memory window system: nothing to wait
// for, and the user's requests are messages put on its queue.
#include "conformance/window_binding.h"

#include "window/memory/memory_host.h"
#include "window/messages.h"

bool StartWindowBinding(WindowBinding* binding, std::string* whyNot) {
  (void)whyNot;
  ResetMemoryHostWindows();
  *binding = WindowBinding{WindowBindingKind::Memory, MemoryHostWindows()};
  return true;
}

void StopWindowBinding() {
  ResetMemoryHostWindows();
}

void WaitForTheSystem(int32_t milliseconds) {
  (void)milliseconds;
}

void PostCloseRequest(WindowHandle window) {
  PostMemoryMessage(window, WM_CLOSE, 0, 0);
}

bool PressTab(WindowHandle window, std::string* whyNot) {
  (void)whyNot;
  SetMemoryKeyModifiers(0);
  PostMemoryMessage(window, WM_KEYDOWN, VK_TAB, 0x000F0001);
  PostMemoryMessage(window, WM_KEYUP, VK_TAB, static_cast<intptr_t>(0xC00F0001u));
  return true;
}

bool GetPlaceOnDisplay(WindowHandle window, WindowRect* rect) {
  return GetMemoryWindowRect(window, rect);
}

bool IsOnTop(WindowHandle window) {
  return IsMemoryWindowTopmost(window);
}
