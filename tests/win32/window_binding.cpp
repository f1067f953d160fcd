// The window-system suite meets USER32 (under Wine here): the user's requests
// are posted messages, and places are what GetWindowRect says.
#include "conformance/window_binding.h"

#include <windows.h>

#include "window/win32/win32_host.h"

bool StartWindowBinding(WindowBinding* binding, std::string* whyNot) {
  (void)whyNot;
  *binding = WindowBinding{WindowBindingKind::Win32, Win32HostWindows()};
  return true;
}

void StopWindowBinding() {}

void WaitForTheSystem(int32_t milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

void PostCloseRequest(WindowHandle window) {
  PostMessageA(static_cast<HWND>(window), WM_CLOSE, 0, 0);
}

bool PressTab(WindowHandle window, std::string* whyNot) {
  // Posted as the keyboard would post it: TranslateAccelerator reads the
  // modifiers' state, and none is held.
  if (!PostMessageA(static_cast<HWND>(window), WM_KEYDOWN, VK_TAB, 0x000F0001) ||
      !PostMessageA(static_cast<HWND>(window), WM_KEYUP, VK_TAB,
                    static_cast<LPARAM>(0xC00F0001u))) {
    *whyNot = "PostMessageA failed";
    return false;
  }
  return true;
}

bool GetPlaceOnDisplay(WindowHandle window, WindowRect* rect) {
  RECT r{};
  if (!GetWindowRect(static_cast<HWND>(window), &r)) return false;
  *rect = WindowRect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool IsOnTop(WindowHandle window) {
  return (GetWindowLongA(static_cast<HWND>(window), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}
