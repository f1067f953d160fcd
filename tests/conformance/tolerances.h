// What each binding may leave out of what the suites expect, stated once.
#pragma once

#include "conformance/window_binding.h"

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
    case WindowBindingKind::Sdl:
      // SDL reports no size or place for the first showing, and no move that
      // it made itself (sizes it does report); it has no way to take the
      // keyboard from every window; and only what the display exposes is
      // painted, not what the program invalidates.
      return {false, false, false, false};
    case WindowBindingKind::Win32:
      return {true, true, true, true};
  }
  return {true, true, true, true};
}
