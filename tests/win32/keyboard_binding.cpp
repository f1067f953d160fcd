// The keyboard suite meets DirectInput 7 under Wine on the X display the tests
// run on: real key events sent to the X server by xdotool (started as a Unix
// program, which Wine runs without waiting for it), and a second window to take
// the keyboard away.
#include "conformance/keyboard_binding.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "keyboard/dinput/dinput_keyboard.h"
#include "win32_pump.h"
#include "window/host.h"
#include "window/win32/win32_host.h"
#include "window/window.h"

namespace {
constexpr uint32_t kPopup = 0x80000000u;  // WS_POPUP

HWND window = nullptr;
HWND other = nullptr;

// The X keysym name and virtual key of a DirectInput code the suite presses.
struct KeyNames {
  const char* keysym;
  int virtualKey;
};
KeyNames NamesOf(uint8_t code) {
  switch (code) {
    case 1:
      return {"Escape", VK_ESCAPE};
    case 74:
      return {"KP_Subtract", VK_SUBTRACT};
    case 78:
      return {"KP_Add", VK_ADD};
  }
  return {nullptr, 0};
}

// Starts xdotool with these arguments; Wine gives no way to wait for a Unix
// program, so the caller waits for what it does.
bool StartXdotool(const std::string& arguments) {
  std::string command = "/usr/bin/xdotool" + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool SendKeys(const char* action, const std::vector<uint8_t>& codes) {
  std::string arguments;
  for (uint8_t code : codes) {
    const char* keysym = NamesOf(code).keysym;
    if (!keysym) return false;
    arguments += std::string(" ") + action + " " + keysym;
  }
  return StartXdotool(arguments);
}

bool ForegroundIs(HWND focused) {
  SetForegroundWindow(focused);
  PumpUntil([&](const std::vector<int32_t>&) { return GetForegroundWindow() == focused; });
  return GetForegroundWindow() == focused;
}

bool AnySuiteKeyHeld() {
  for (uint8_t code : {1, 74, 78}) {
    if (GetAsyncKeyState(NamesOf(code).virtualKey) & 0x8000) return true;
  }
  return false;
}
}  // namespace

bool StartKeyboardBinding(KeyboardBinding* binding, std::string*) {
  InstallHostWindowSystem(Win32HostWindows());
  InitWindowLibrary();
  int32_t w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  window = static_cast<HWND>(OpenHostWindow(0, 0, 0, w, h, "", kPopup));
  EXPECT_NE(window, nullptr) << "no window";
  if (window) {
    SetWindowTopmost(0, 1);
    EXPECT_TRUE(ForegroundIs(window)) << "the window never came to the foreground";
  }
  *binding = KeyboardBinding{KeyboardBindingKind::DirectInput, DirectInputKeyboard(), window};
  return true;
}

void StopKeyboardBinding() {
  if (AnySuiteKeyHeld()) {
    StartXdotool(" keyup Escape keyup KP_Subtract keyup KP_Add");
    PumpUntil([](const std::vector<int32_t>&) { return !AnySuiteKeyHeld(); });
  }
  if (other) CloseHostWindow(1);
  other = nullptr;
  CloseHostWindow(0);
  window = nullptr;
  EndWindowLibrary();
}

bool PressKeys(const std::vector<uint8_t>& codes) {
  return SendKeys("keydown", codes);
}

bool ReleaseKeys(const std::vector<uint8_t>& codes) {
  return SendKeys("keyup", codes);
}

bool MoveKeyboardAway() {
  other = static_cast<HWND>(OpenHostWindow(1, 0, 0, 200, 100, "", kPopup));
  return other && ForegroundIs(other);
}

bool BringKeyboardBack() {
  if (other) CloseHostWindow(1);
  other = nullptr;
  return ForegroundIs(window);
}

void LetKeysArrive() {
  while (PollWindowEvent() != 0) {
  }
  Sleep(5);
}
