// The procedure of every library window: turns window messages into the
// library's events and gives the rest default handling.
#include "window/messages.h"
#include "window/window.h"
#include "window/window_library.h"

namespace {
// Bounds the stack arrays of children; children past the first 256 are neither focused nor sent
// messages.
constexpr int32_t kMaximumChildren = 256;
constexpr int32_t kNoNumber = -1;

uint16_t LowWord(uintptr_t value) {
  return static_cast<uint16_t>(value & 0xFFFFu);
}

// The property stores number plus one, so a missing property, read as 0, gives kNoNumber (-1).
int32_t OwnNumberOf(WindowHandle window) {
  return static_cast<int32_t>(HostWindows().GetProperty(window, kNumberProperty) - 1);
}

// The number of the window or of the nearest ancestor that has one.
int32_t NumberOf(WindowHandle window) {
  HostWindowSystem& host = HostWindows();
  // Child controls have no number of their own; walking the parents makes their messages raise
  // events for the library window that holds them.
  for (WindowHandle w = window; w; w = host.GetParentOf(w)) {
    int32_t number = OwnNumberOf(w);
    if (number != kNoNumber) return number;
  }
  return kNoNumber;
}

// A message of a window that is not the library's raises no event.
void Raise(int32_t number, int32_t code, int32_t object = 0) {
  if (number == kNoNumber) return;
  QueueWindowEvent(WindowEvent{code, object, number, 0});
}

// Only a library window's own number counts here. The flag remembers a minimize or maximize so
// that the next SIZE_RESTORED raises EventRestored before EventSized: minimizing then restoring
// raises Minimized, Restored, Sized. Without a record, the flag is a local and is forgotten.
intptr_t OnSize(WindowHandle window, uintptr_t kind) {
  int32_t number = OwnNumberOf(window);
  if (number == kNoNumber) return 1;
  WindowRecord* record = FindWindowRecord(number);
  int32_t unused = 0;
  int32_t& flag = record ? record->minimizedOrMaximized : unused;
  if (kind == SIZE_RESTORED) {
    if (flag) {
      flag = 0;
      Raise(number, EventRestored);
    }
    Raise(number, EventSized);
  } else if (kind == SIZE_MINIMIZED) {
    flag = 1;
    Raise(number, EventMinimized);
  } else if (kind == SIZE_MAXIMIZED) {
    flag = 1;
    Raise(number, EventMaximized);
    Raise(number, EventSized);
  } else {
    Raise(number, EventSized);
  }
  return 0;
}

intptr_t OnActivate(WindowHandle window, uintptr_t wParam) {
  HostWindowSystem& host = HostWindows();
  int32_t number = NumberOf(window);
  // Only the low word holds the activation state.
  if (LowWord(wParam) != WA_INACTIVE) {
    // The focus goes back where it was, not to the window itself.
    auto focus = reinterpret_cast<WindowHandle>(host.GetProperty(window, kFocusProperty));
    if (focus) host.SetFocusWindow(focus);
    Raise(number, EventActivated);
    return 1;
  }
  // While inactive, the focus window is remembered so that activation restores it; WM_NCDESTROY
  // removes the property.
  host.SetProperty(window, kFocusProperty, reinterpret_cast<intptr_t>(host.GetFocusWindow()));
  constexpr uint32_t kHidden = UISF_HIDEFOCUS | UISF_HIDEACCEL;
  // The focus rectangle and accelerator underlines are hidden unless both already are;
  // WM_UPDATEUISTATE takes the flags in the high word and the action in the low.
  auto state = static_cast<uint32_t>(host.SendMessageTo(window, WM_QUERYUISTATE, 0, 0));
  if ((state & kHidden) != kHidden) {
    host.SendMessageTo(window, WM_UPDATEUISTATE, (uintptr_t{kHidden} << 16) | UIS_SET, 0);
  }
  Raise(number, EventDeactivated);
  return 1;
}

bool IsTabStop(uint32_t style) {
  return (style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE);
}

// Moves the keyboard focus to the next or previous child that takes it, in Z order.
void MoveFocusToTabStop(WindowHandle window, bool previous) {
  HostWindowSystem& host = HostWindows();
  WindowHandle children[kMaximumChildren];
  int32_t count = host.ListChildWindows(window, children, kMaximumChildren);
  if (count > kMaximumChildren) count = kMaximumChildren;
  if (count <= 0) return;
  WindowHandle focus = host.GetFocusWindow();
  int32_t current = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (children[i] == focus) current = i;
  }
  // A step of count - 1 moves back one, modulo count, without negative indices. With no focused
  // child, the start is set so the first candidate is the last child going back or the first going
  // forward. With 5 children, focus on 2 and previous, the first candidate is (2 + 4) % 5 = 1.
  // Each child, the current one last, is tried once.
  int32_t step = previous ? count - 1 : 1;
  int32_t start = current >= 0 ? current : (previous ? 0 : count - 1);
  for (int32_t n = 1; n <= count; ++n) {
    WindowHandle candidate = children[(start + step * n) % count];
    if (IsTabStop(host.GetStyleOf(candidate))) {
      host.SetFocusWindow(candidate);
      return;
    }
  }
}

void SendToChildren(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  HostWindowSystem& host = HostWindows();
  WindowHandle children[kMaximumChildren];
  int32_t count = host.ListChildWindows(window, children, kMaximumChildren);
  if (count > kMaximumChildren) count = kMaximumChildren;
  for (int32_t i = 0; i < count; ++i) host.SendMessageTo(children[i], message, wParam, lParam);
}
}  // namespace

intptr_t LibraryWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
  HostWindowSystem& host = HostWindows();
  switch (message) {
    case WM_MOVE: {
      int32_t number = NumberOf(window);
      Raise(number, EventMoved, number);
      return 0;
    }
    case WM_SIZE:
      return OnSize(window, wParam);
    case WM_ACTIVATE:
      return OnActivate(window, wParam);
    case WM_CLOSE: {
      // Closing is the program's decision: the request only becomes an event.
      int32_t number = NumberOf(window);
      Raise(number, EventCloseRequest, number);
      return 0;
    }
    // The event is raised and default handling still erases the background.
    case WM_ERASEBKGND:
      Raise(NumberOf(window), EventRepaint);
      break;
    case WM_SYSCOLORCHANGE:
      // USER32 sends this only to top-level windows, so the children are told here.
      SendToChildren(window, message, wParam, lParam);
      break;
    // Returns without default handling; the sizes the system filled in stand.
    case WM_GETMINMAXINFO:
      return 0;
    case WM_COMMAND:
      if (LowWord(wParam) == kNextTabStopCommand || LowWord(wParam) == kPreviousTabStopCommand) {
        MoveFocusToTabStop(window, LowWord(wParam) == kPreviousTabStopCommand);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      Raise(NumberOf(window), EventLeftClick);
      return 0;
    case WM_LBUTTONDBLCLK:
      Raise(NumberOf(window), EventLeftDoubleClick);
      return 0;
    case WM_RBUTTONUP:
      Raise(NumberOf(window), EventRightClick);
      return 0;
    case WM_NCDESTROY:
      host.RemoveProperty(window, kFocusProperty);
      return 1;
    default:
      break;
  }
  return host.DefaultProcedure(window, message, wParam, lParam);
}
