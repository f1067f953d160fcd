// Binds the window system to the X11 client: a top-level window is a
// borderless X11 window at the given place and size in pixels, filled with its
// class's background by the server, shown, raised and given the keyboard;
// child windows, classes, properties and procedures are kept in memory. X11
// has no owner windows, focus rectangles or frames: those are not provided.
// In a given window (XScreenSaver's) the display is that window: the top-level
// window covering it shows in it, other top-level windows stay in memory, and
// the window, the keyboard and the pointer are left as their owner has them.
#include <X11/X.h>

#include <algorithm>

#include "window/messages.h"
#include "window/recorded_windows.h"
#include "window/x11/x11_host.h"
#include "window/x11/x11_messages.h"
#include "x11/x11_client.h"

namespace {
// What window lists and window-manager rules know the saver's own windows by:
// their title and class. The saver itself gives its windows no text.
constexpr const char* kProgramName = "Vennark";
constexpr const char* kProgramInstance = "vennark";
// The class brushes as the window server fills them: the button face (the
// library's windows, grey until the first frame covers them) and black.
constexpr int32_t kButtonFaceBrush = COLOR_BTNFACE + 1;
constexpr uint32_t kButtonFace = 0xF0F0F0;
constexpr uint32_t kBlack = 0x000000;

constexpr intptr_t kWheelDelta = 120;
constexpr intptr_t kPreviouslyDown = intptr_t{1} << 30;
constexpr intptr_t kTransition = static_cast<intptr_t>(static_cast<int32_t>(1u << 31));

X11Window* ClientOf(const RecordedWindow* w) {
  return static_cast<X11Window*>(w->platform);
}

struct X11Windows;
X11Windows& Windows();

void Queue(RecordedWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam);
void OnConfigured(void* data, int32_t x, int32_t y, int32_t width, int32_t height);
void OnMapped(void* data, bool shown);
void OnExposed(void* data);
void OnFocused(void* data, bool has);
void OnCloseRequested(void* data);
void OnKey(void* data, uint32_t keycode, unsigned long keysym, uint32_t state, bool down,
           bool repeat);
void OnButton(void* data, uint32_t button, int32_t x, int32_t y, bool down, int32_t clicks);
void OnMotion(void* data, int32_t x, int32_t y);
void OnGone(void* data);

constexpr X11WindowListener kOwnWindowListener{
    .configured = OnConfigured,
    .mapped = OnMapped,
    .exposed = OnExposed,
    .focused = OnFocused,
    .closeRequested = OnCloseRequested,
    .key = OnKey,
    .button = OnButton,
    .motion = OnMotion,
    .gone = OnGone,
};

void OnGivenConfigured(void* data, int32_t x, int32_t y, int32_t width, int32_t height);
void OnGivenExposed(void* data);
void OnGivenGone(void* data);
void Ignore(void*) {}
void IgnoreFlag(void*, bool) {}
void IgnoreKey(void*, uint32_t, unsigned long, uint32_t, bool, bool) {}
void IgnoreButton(void*, uint32_t, int32_t, int32_t, bool, int32_t) {}
void IgnoreMotion(void*, int32_t, int32_t) {}

// The given window is its owner's: only its size, exposures and end are heard.
constexpr X11WindowListener kGivenWindowListener{
    .configured = OnGivenConfigured,
    .mapped = IgnoreFlag,
    .exposed = OnGivenExposed,
    .focused = IgnoreFlag,
    .closeRequested = Ignore,
    .key = IgnoreKey,
    .button = IgnoreButton,
    .motion = IgnoreMotion,
    .gone = OnGivenGone,
};

struct X11Windows : RecordedWindows {
  bool pumped = false;         // the connection was read for the messages being taken now
  X11Window* given = nullptr;  // the window handed over, taken once for the whole run
  RecordedWindow* givenHolder = nullptr;  // the top-level window that shows in it
  void (*givenGone)() = nullptr;

  bool IsGiven(const RecordedWindow* w) const { return given && w->platform == given; }

  // The window covering the display takes the given window once it is shown
  // (the screen's hidden 1x1 window would otherwise take a 1x1 display); nothing is made.
  WindowHandle HoldGiven(RecordedWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (givenHolder || x != 0 || y != 0 || width != X11WindowWidth(given) ||
        height != X11WindowHeight(given)) {
      return w;
    }
    w->platform = given;
    givenHolder = w;
    w->rect = WindowRect{0, 0, width, height};
    return w;
  }

  uint32_t BackgroundOf(const RecordedWindow* w) const {
    const RecordedClass* c = FindClass(w->className.c_str());
    return c && c->background == kButtonFaceBrush ? kButtonFace : kBlack;
  }

  WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className, const char* title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowHandle parent) override {
    if (!(style & WS_CHILD) && !X11Connected()) return nullptr;
    WindowHandle handle = RecordedWindows::CreateWindowOf(extendedStyle, className, title, style, x,
                                                          y, width, height, parent);
    RecordedWindow* w = Find(handle);
    if (!w || (style & WS_CHILD)) return handle;
    if (given) return (style & WS_VISIBLE) ? HoldGiven(w, x, y, width, height) : handle;

    const bool covers =
        x == 0 && y == 0 && width == X11ScreenWidth() && height == X11ScreenHeight();
    const X11WindowLook look{
        .title = w->title.empty() ? kProgramName : w->title.c_str(),
        .instance = kProgramInstance,
        .windowClass = kProgramName,
        .x = x,
        .y = y,
        .width = width,
        .height = height,
        .background = BackgroundOf(w),
        .above = (extendedStyle & WS_EX_TOPMOST) != 0,
        .fullscreen = covers,
    };
    w->topmost = look.above;
    X11Window* made = MakeX11Window(look, &kOwnWindowListener, w);
    if (!made) {
      windows.erase(std::find(windows.begin(), windows.end(), w));
      delete w;
      return nullptr;
    }
    w->platform = made;
    if (style & WS_VISIBLE) {
      w->style &= ~WS_VISIBLE;
      ShowWindowOf(w, SW_SHOW);
    }
    return w;
  }

  bool DestroyWindowOf(WindowHandle window) override {
    RecordedWindow* w = Find(window);
    X11Window* made = w ? ClientOf(w) : nullptr;
    if (w && w == givenHolder) {
      givenHolder = nullptr;
      made = nullptr;  // not ours to destroy
    }
    bool destroyed = RecordedWindows::DestroyWindowOf(window);
    ReleaseX11Window(made);
    return destroyed;
  }

  bool ShowWindowOf(WindowHandle window, int32_t command) override {
    RecordedWindow* w = Find(window);
    if (w && given && !w->platform && !(w->style & WS_CHILD) && command != SW_HIDE) {
      HoldGiven(w, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                w->rect.bottom - w->rect.top);
    }
    if (!w || !w->platform || IsGiven(w)) return RecordedWindows::ShowWindowOf(window, command);
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
      w->style &= ~WS_VISIBLE;
      UnmapX11Window(ClientOf(w));
      return wasVisible;
    }
    // Mapping, exposure and activation arrive as events.
    w->style |= WS_VISIBLE;
    MapX11Window(ClientOf(w));
    SetActiveWindowOf(w);
    return wasVisible;
  }

  int32_t SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) override {
    RecordedWindow* w = Find(window);
    if (!w || !w->platform || IsGiven(w)) {
      return RecordedWindows::SetWindowPosition(window, insertAfter, x, y, width, height, flags);
    }
    X11Window* made = ClientOf(w);
    if (!(flags & SWP_NOZORDER) &&
        (insertAfter == InsertTopmost || insertAfter == InsertNotTopmost)) {
      w->topmost = insertAfter == InsertTopmost;
      SetX11WindowAbove(made, w->topmost);
    }
    if (!(flags & SWP_NOMOVE)) MoveX11Window(made, x, y);
    if (!(flags & SWP_NOSIZE)) ResizeX11Window(made, width, height);
    if (!(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) SetActiveWindowOf(w);
    return 1;
  }

  RecordedWindow* RecordOf(const X11Window* made) const {
    if (!made) return nullptr;
    for (RecordedWindow* w : windows) {
      if (w->platform == made) return w;
    }
    return nullptr;
  }

  WindowHandle GetActiveWindowOf() override { return RecordOf(X11KeyboardFocus()); }

  WindowHandle SetActiveWindowOf(WindowHandle window) override {
    WindowHandle previous = GetActiveWindowOf();
    RecordedWindow* w = Find(window);
    if (w && w->platform && !IsGiven(w)) FocusX11Window(ClientOf(w));
    return previous;
  }

  bool PeekNextMessage(WindowMessage* message) override {
    // The connection is read once per run of calls until none is left (once a
    // frame), not once per message: each read is a system call, mostly empty.
    if (pending.empty() && !pumped && X11Connected()) {
      DispatchX11Events();
      pumped = true;
    }
    if (RecordedWindows::PeekNextMessage(message)) return true;
    pumped = false;
    return false;
  }

  int32_t PrimaryDisplayWidth() override {
    return given ? X11WindowWidth(given) : X11ScreenWidth();
  }
  int32_t PrimaryDisplayHeight() override {
    return given ? X11WindowHeight(given) : X11ScreenHeight();
  }

  // In a given window the pointer is its owner's business.
  void ShowMousePointer(bool show) override {
    RecordedWindows::ShowMousePointer(show);
    if (!given) HideX11Pointer(pointerCount < 0);
  }
};

X11Windows x11Windows;

X11Windows& Windows() {
  return x11Windows;
}

void Queue(RecordedWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Windows().pending.push_back(WindowMessage{w, message, wParam, lParam});
}

void OnConfigured(void* data, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* w = static_cast<RecordedWindow*>(data);
  const WindowRect was = w->rect;
  w->rect = WindowRect{x, y, x + width, y + height};
  if (was.left != x || was.top != y) Queue(w, WM_MOVE, 0, PackWords(x, y));
  if (was.right - was.left != width || was.bottom - was.top != height) {
    Queue(w, WM_SIZE, SIZE_RESTORED, PackWords(width, height));
  }
}

void OnMapped(void* data, bool shown) {
  Queue(static_cast<RecordedWindow*>(data), WM_SHOWWINDOW, shown ? 1 : 0, 0);
}

// The window and then each child paint; the default handling of WM_PAINT erases.
void OnExposed(void* data) {
  auto* w = static_cast<RecordedWindow*>(data);
  if (w->style & WS_VISIBLE) Windows().RequestPaint(w);
}

void OnFocused(void* data, bool has) {
  Queue(static_cast<RecordedWindow*>(data), WM_ACTIVATE, has ? WA_ACTIVE : WA_INACTIVE, 0);
}

// A close request only becomes WM_CLOSE: whether to close is the program's decision.
void OnCloseRequested(void* data) {
  Queue(static_cast<RecordedWindow*>(data), WM_CLOSE, 0, 0);
}

// Keys go to the focus window when it lies in the window that has the keyboard.
RecordedWindow* KeyTarget(RecordedWindow* top) {
  for (RecordedWindow* w = Windows().focus; w; w = w->parent) {
    if (w == top) return Windows().focus;
  }
  return top;
}

void OnKey(void* data, uint32_t, unsigned long keysym, uint32_t state, bool down, bool repeat) {
  auto* top = static_cast<RecordedWindow*>(data);
  Windows().keyModifiers = AcceleratorFlagsOf(state);
  const bool alt = (state & Mod1Mask) != 0;
  const uint32_t message =
      down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  intptr_t lParam = 1;
  if (!down) {
    lParam |= kPreviouslyDown | kTransition;
  } else if (repeat) {
    lParam |= kPreviouslyDown;
  }
  Queue(KeyTarget(top), message, VirtualKeyOfKeysym(keysym), lParam);
}

void OnButton(void* data, uint32_t button, int32_t x, int32_t y, bool down, int32_t clicks) {
  auto* w = static_cast<RecordedWindow*>(data);
  const intptr_t where = PackWords(x, y);
  if (button == Button4 || button == Button5) {
    if (!down) return;
    const auto delta = static_cast<uint32_t>(button == Button4 ? kWheelDelta : -kWheelDelta);
    return Queue(w, WM_MOUSEWHEEL, static_cast<uintptr_t>(delta & 0xFFFFu) << 16, where);
  }
  uint32_t message = WM_NULL;
  if (button == Button1) {
    message = !down ? WM_LBUTTONUP : clicks % 2 == 0 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
  } else if (button == Button3) {
    message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  } else if (button == Button2) {
    message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
  if (message != WM_NULL) Queue(w, message, 0, where);
}

void OnMotion(void* data, int32_t x, int32_t y) {
  Queue(static_cast<RecordedWindow*>(data), WM_MOUSEMOVE, 0, PackWords(x, y));
}

// Only a given window can be destroyed by another program.
void OnGone(void*) {}

void OnGivenConfigured(void*, int32_t, int32_t, int32_t width, int32_t height) {
  RecordedWindow* w = Windows().givenHolder;
  if (!w) return;
  if (w->rect.right - w->rect.left == width && w->rect.bottom - w->rect.top == height) return;
  w->rect = WindowRect{0, 0, width, height};
  Queue(w, WM_SIZE, SIZE_RESTORED, PackWords(width, height));
}

void OnGivenExposed(void*) {
  if (RecordedWindow* w = Windows().givenHolder) OnExposed(w);
}

void OnGivenGone(void*) {
  if (Windows().givenGone) Windows().givenGone();
}
}  // namespace

HostWindowSystem* X11HostWindows() {
  return &x11Windows;
}

bool HostInGivenWindow(uint64_t window, void (*gone)(), std::string* problem) {
  if (x11Windows.given) return false;
  x11Windows.given = TakeX11Window(static_cast<unsigned long>(window), &kGivenWindowListener,
                                   &x11Windows, problem);
  x11Windows.givenGone = gone;
  return x11Windows.given != nullptr;
}

X11Window* X11WindowOf(WindowHandle window) {
  RecordedWindow* w = x11Windows.Find(window);
  while (w && !w->platform && (w->style & WS_CHILD)) w = w->parent;
  return w ? ClientOf(w) : nullptr;
}
