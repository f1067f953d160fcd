// What each binding's test binary gives the graphics-device suite: the device
// and the window system it is met with, and a way to read what reached the
// display. Defined once per binary in tests/<binding>/graphics_binding.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/device.h"
#include "window/host.h"

enum class GraphicsBindingKind { Memory, X11, Wayland, Direct3D9 };

struct GraphicsBinding {
  GraphicsBindingKind kind;
  GraphicsDevice* device;
  HostWindowSystem* windows;
};

// Makes the binding ready for one test. False, with the reason in *whyNot, where
// it cannot run on this machine.
bool StartGraphicsBinding(GraphicsBinding* binding, std::string* whyNot);
// After the test has released everything it made.
void StopGraphicsBinding();

// The picture that reached the display in the window's client area, width ×
// height pixels as 0x00RRGGBB words row by row. Empty, with the reason in
// *whyNot, where the binding cannot read its display.
std::vector<uint32_t> ReadShownPicture(WindowHandle window, int32_t width, int32_t height,
                                       std::string* whyNot);
// Pauses so that a display that shows frames after Present returns can catch up.
void WaitForTheDisplay(int32_t milliseconds);
