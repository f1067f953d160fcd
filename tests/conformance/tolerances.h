// What each binding may do differently from the others, stated once with its
// reason. Pictures: writes of opaque texels, clears and fills are exact
// everywhere; blends and what reaches the display are held to these bounds, per
// colour channel. Keys: how long one the user pressed may take to show.
// Windows: what a binding's window system leaves out of what USER32 does.
#pragma once

#include <cstdint>

#include "conformance/graphics_binding.h"
#include "conformance/keyboard_binding.h"
#include "conformance/window_binding.h"

struct GraphicsTolerances {
  int32_t blend;  // a blended channel against S × a + D × (1 − a), rounded to nearest
  int32_t shown;  // a channel on the display against the back buffer's
};

constexpr GraphicsTolerances TolerancesOf(GraphicsBindingKind kind) {
  switch (kind) {
    case GraphicsBindingKind::Memory:
      return {0, 0};  // the blend is computed exactly, and presenting copies bytes
    case GraphicsBindingKind::X11:
      return {0, 0};  // the memory blend, shown on a display of 8 bits a channel (the Xvfb's)
    case GraphicsBindingKind::Wayland:
      return {0, 0};  // the memory blend, shown in XRGB8888 buffers of the compositor's output
    case GraphicsBindingKind::Direct3D9:
      return {1, 0};  // the driver blends in its own fixed point: one off at most under Wine
  }
  return {0, 0};
}

struct KeyboardTolerances {
  int32_t keyMilliseconds;  // how long a key the user pressed may take to reach a read
};

constexpr KeyboardTolerances KeyboardTolerancesOf(KeyboardBindingKind kind) {
  switch (kind) {
    case KeyboardBindingKind::Scripted:
      return {0};  // the script is the keyboard: the very next read has it
    case KeyboardBindingKind::X11:
      return {3000};  // the X server's event is read when the connection is next read
    case KeyboardBindingKind::DirectInput:
      return {10000};  // Wine passes it through its server and the window's message queue
  }
  return {0};
}

struct WindowTolerances {
  bool heardWhenShown;         // a window has heard WM_SIZE and WM_MOVE once it is shown
  bool heardOwnMoves;          // a window hears WM_MOVE when the program itself moves it
  bool deactivatesOnRequest;   // SetActiveWindowOf(nullptr) leaves no window active
  bool paintsWhenInvalidated;  // InvalidateWindow brings a WM_PAINT through the pump
};

constexpr WindowTolerances WindowTolerancesOf(WindowBindingKind kind) {
  switch (kind) {
    case WindowBindingKind::Memory:
      return {true, true, true, true};
    case WindowBindingKind::X11:
      // The X server reports no size or place for the first showing (the
      // window is where it was made), and the program's own moves only as the
      // server makes them; X has no way to take the keyboard from every
      // window. What the program invalidates is painted.
      return {false, false, false, true};
    case WindowBindingKind::Win32:
      return {true, true, true, true};
  }
  return {true, true, true, true};
}
