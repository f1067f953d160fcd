// What each binding may leave out of what the suites expect, stated once.
#pragma once

#include "conformance/window_binding.h"

struct WindowTolerances {
  bool heardWhenShown;  // a window hears WM_SIZE and WM_MOVE when it is first shown
  bool heardOwnMoves;   // a window hears WM_MOVE when the program itself moves it
};

constexpr WindowTolerances WindowTolerancesOf(WindowBindingKind kind) {
  switch (kind) {
    case WindowBindingKind::Memory:
      return {true, true};  // sends both, as USER32 does
    case WindowBindingKind::Sdl:
      // SDL reports no size or place for the first showing, and no move that
      // it made itself; sizes it does report.
      return {false, false};
    case WindowBindingKind::Win32:
      return {true, true};
  }
  return {true, true};
}
