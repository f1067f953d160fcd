// What each binding's test binary gives the window-system suite: the window
// system it meets, and the few things only the platform itself can do (post a
// request as a user would, press a key, say where a window is on the display).
// Defined once per binary in tests/<binding>/window_binding.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "window/host.h"

enum class WindowBindingKind { Memory, X11, Win32 };

struct WindowBinding {
  WindowBindingKind kind;
  HostWindowSystem* windows;
};

// Makes the binding ready for one test. False, with the reason in *whyNot, where
// it cannot run on this machine.
bool StartWindowBinding(WindowBinding* binding, std::string* whyNot);
// After the test has destroyed every window and class it made.
void StopWindowBinding();

// Gives a real display the time to answer; nothing to wait for in memory.
void WaitForTheSystem(int32_t milliseconds);
// Asks for the top-level window to close, as the user closing it would; the
// request reaches the window through the pump.
void PostCloseRequest(WindowHandle window);
// Presses and releases Tab for the top-level window, which has the keyboard.
// False, with the reason in *whyNot, where no key could be sent.
bool PressTab(WindowHandle window, std::string* whyNot);
// Where the top-level window is on the display, its frame included.
bool GetPlaceOnDisplay(WindowHandle window, WindowRect* rect);
// Whether the top-level window stays above the others.
bool IsOnTop(WindowHandle window);
