// The keyboard suite meets the X11 keyboard on the X display the tests run on:
// real key events sent to the X server by xdotool, and a second window of the
// program to take the keyboard away.
#include "conformance/keyboard_binding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "keyboard/x11/x11_keyboard.h"
#include "window/host.h"
#include "window/window.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"
#include "x11_display.h"

namespace {
constexpr uint32_t kPopup = 0x80000000u;  // WS_POPUP

WindowHandle window = nullptr;
WindowHandle other = nullptr;

// The X keysym name of a DirectInput code the suite presses; null for others.
const char* KeyName(uint8_t code) {
  switch (code) {
    case 1:
      return "Escape";
    case 74:
      return "KP_Subtract";
    case 78:
      return "KP_Add";
  }
  return nullptr;
}

bool SendKeys(const char* action, const std::vector<uint8_t>& codes) {
  std::string arguments;
  for (uint8_t code : codes) {
    const char* name = KeyName(code);
    if (!name) return false;
    arguments += std::string(" ") + action + " " + name;
  }
  return Xdotool(arguments);
}

bool FocusOn(WindowHandle focused) {
  PumpUntil(
      [&](const std::vector<int32_t>&) { return X11KeyboardFocus() == X11WindowOf(focused); });
  return X11KeyboardFocus() == X11WindowOf(focused);
}
}  // namespace

bool StartKeyboardBinding(KeyboardBinding* binding, std::string* whyNot) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    *whyNot = "no X display (DISPLAY is not set)";
    return false;
  }
  std::string problem;
  if (!X11Connected() && !ConnectX11(&problem)) {
    *whyNot = "no X display at " + std::string(display) + ": " + problem;
    return false;
  }
  InstallHostWindowSystem(X11HostWindows());
  InitWindowLibrary();
  int32_t w = HostWindows().PrimaryDisplayWidth(), h = HostWindows().PrimaryDisplayHeight();
  window = OpenHostWindow(0, 0, 0, w, h, "", kPopup);
  EXPECT_NE(window, nullptr) << "no window on " << display;
  EXPECT_TRUE(window && FocusOn(window)) << "the window never got the keyboard";
  *binding = KeyboardBinding{KeyboardBindingKind::X11, X11Keyboard(), window};
  return true;
}

void StopKeyboardBinding() {
  Xdotool("keyup Escape keyup KP_Subtract keyup KP_Add");
  if (other) CloseHostWindow(1);
  other = nullptr;
  EndWindowLibrary();
  window = nullptr;
}

bool PressKeys(const std::vector<uint8_t>& codes) {
  return SendKeys("keydown", codes);
}

bool ReleaseKeys(const std::vector<uint8_t>& codes) {
  return SendKeys("keyup", codes);
}

bool MoveKeyboardAway() {
  other = OpenHostWindow(1, 0, 0, 200, 100, "", kPopup);
  return other && FocusOn(other);
}

bool BringKeyboardBack() {
  if (other) CloseHostWindow(1);
  other = nullptr;
  HostWindows().SetActiveWindowOf(window);
  return FocusOn(window);
}

void LetKeysArrive() {
  while (PollWindowEvent() != 0) {
  }
  usleep(5000);
}
