// Binds the window system to the Wayland client's surfaces: a top-level
// window, once shown, is a surface, full screen on the program's output when it
// covers the display; child windows, classes, properties and procedures are
// kept in memory. The compositor places and sizes the surfaces: moves and
// resizes of a shown window are not provided, nor raising it or giving it the
// keyboard. Sizes are in device pixels.
#include <wayland-client.h>

#include "wayland/wayland_client.h"
#include "wayland/wayland_surface.h"
#include "window/messages.h"
#include "window/recorded_windows.h"
#include "window/wayland/wayland_host.h"

namespace {
WaylandSurface* SurfaceOf(const RecordedWindow* w) {
  return static_cast<WaylandSurface*>(w->platform);
}

struct WaylandWindows;
WaylandWindows& Windows();
void Queue(RecordedWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam);
void RequestPaintOf(RecordedWindow* w);

// A surface's new size becomes the window's, with WM_SIZE after the first, and a repaint.
void OnSurfaceChanged(void* data, int32_t width, int32_t height, bool first) {
  auto* w = static_cast<RecordedWindow*>(data);
  const bool resized =
      w->rect.right - w->rect.left != width || w->rect.bottom - w->rect.top != height;
  w->rect = WindowRect{0, 0, width, height};
  if (resized && !first) Queue(w, WM_SIZE, SIZE_RESTORED, PackWords(width, height));
  RequestPaintOf(w);
}
// A close request only becomes WM_CLOSE: whether to close is the program's decision.
void OnSurfaceCloseRequested(void* data) {
  Queue(static_cast<RecordedWindow*>(data), WM_CLOSE, 0, 0);
}

struct WaylandWindows : RecordedWindows {
  bool CoversDisplay(const RecordedWindow* w) {
    return w->rect.left == 0 && w->rect.top == 0 &&
           w->rect.right - w->rect.left == PrimaryDisplayWidth() &&
           w->rect.bottom - w->rect.top == PrimaryDisplayHeight();
  }

  // The surface of a top-level window, once the compositor said how large it is.
  bool MakeSurface(RecordedWindow* w) {
    const bool fullscreen = CoversDisplay(w);
    // The saver's screen goes by the program's name, as its desktop entry does,
    // so that window lists and compositor rules can name it.
    w->platform =
        MakeWaylandSurface(fullscreen ? "Vennark" : w->title.c_str(), fullscreen,
                           w->rect.right - w->rect.left, w->rect.bottom - w->rect.top,
                           WaylandSurfaceOwner{w, OnSurfaceChanged, OnSurfaceCloseRequested});
    return w->platform != nullptr;
  }

  // The window lets go of its surface before the surface goes, so that nothing
  // reached through the window (a keyboard's leave, a release) finds it.
  void DestroySurface(RecordedWindow* w) {
    WaylandSurface* s = SurfaceOf(w);
    if (!s) return;
    w->platform = nullptr;
    DestroyWaylandSurface(s);
  }

  RecordedWindow* WindowOfSurface(wl_surface* surface) {
    for (RecordedWindow* w : windows) {
      if (SurfaceOf(w) && ViewOfWaylandSurface(SurfaceOf(w)).surface == surface) return w;
    }
    return nullptr;
  }

  // A top-level window made visible is shown at once, with its surface.
  WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className, const char* title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowHandle parent) override {
    WindowHandle handle = RecordedWindows::CreateWindowOf(extendedStyle, className, title, style, x,
                                                          y, width, height, parent);
    RecordedWindow* w = Find(handle);
    if (w && !(style & WS_CHILD) && (style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      ShowWindowOf(w, SW_SHOW);
    }
    return handle;
  }

  bool DestroyWindowOf(WindowHandle window) override {
    // The surface goes first: the record, which its owner is, goes with the window.
    if (RecordedWindow* w = Find(window)) DestroySurface(w);
    return RecordedWindows::DestroyWindowOf(window);
  }

  bool ShowWindowOf(WindowHandle window, int32_t command) override {
    RecordedWindow* w = Find(window);
    if (!w || (w->style & WS_CHILD)) return RecordedWindows::ShowWindowOf(window, command);
    if (command == SW_HIDE) {
      DestroySurface(w);
      return RecordedWindows::ShowWindowOf(window, command);
    }
    if (!SurfaceOf(w) && !MakeSurface(w)) return (w->style & WS_VISIBLE) != 0;
    return RecordedWindows::ShowWindowOf(window, command);
  }

  // The compositor decides where a shown window is and how large.
  int32_t SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) override {
    RecordedWindow* w = Find(window);
    if (w && SurfaceOf(w)) flags |= SWP_NOMOVE | SWP_NOSIZE;
    return RecordedWindows::SetWindowPosition(window, insertAfter, x, y, width, height, flags);
  }

  bool PeekNextMessage(WindowMessage* message) override {
    if (pending.empty() && WaylandConnected()) DispatchWaylandEvents();
    return RecordedWindows::PeekNextMessage(message);
  }

  // A surface asked for more device pixels than the largest picture: that size.
  bool TooLargeSurface(int32_t* width, int32_t* height) {
    for (RecordedWindow* w : windows) {
      if (SurfaceOf(w) && WaylandSurfaceTooLarge(SurfaceOf(w), width, height)) return true;
    }
    return false;
  }

  // The program's output's mode: the screen the saver covers, in device
  // pixels; or what a surface was asked for above the largest picture, so that
  // the saver finds it cannot make a screen of it and says so.
  int32_t PrimaryDisplayWidth() override {
    int32_t width, height;
    if (TooLargeSurface(&width, &height)) return width;
    const WaylandOutput* o = WaylandChosenOutput();
    return o ? o->width : 0;
  }
  int32_t PrimaryDisplayHeight() override {
    int32_t width, height;
    if (TooLargeSurface(&width, &height)) return height;
    const WaylandOutput* o = WaylandChosenOutput();
    return o ? o->height : 0;
  }

  void ShowMousePointer(bool show) override {
    RecordedWindows::ShowMousePointer(show);
    HideWaylandPointer(pointerCount < 0);
  }
};

WaylandWindows waylandWindows;

WaylandWindows& Windows() {
  return waylandWindows;
}

void Queue(RecordedWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Windows().pending.push_back(WindowMessage{w, message, wParam, lParam});
}

void RequestPaintOf(RecordedWindow* w) {
  Windows().RequestPaint(w);
}

void OnKeyboardFocus(wl_surface* surface, bool has) {
  RecordedWindow* w = Windows().WindowOfSurface(surface);
  if (w) Queue(w, WM_ACTIVATE, has ? WA_ACTIVE : WA_INACTIVE, 0);
}
}  // namespace

HostWindowSystem* StartWaylandWindows() {
  WatchWaylandKeyboardFocus(OnKeyboardFocus);
  FollowWaylandOutputChanges();
  return &waylandWindows;
}

bool WaylandConfigureMissing() {
  return WaylandConfigureMissed();
}

bool ViewWaylandSurface(WindowHandle window, WaylandSurfaceView* view) {
  RecordedWindow* w = waylandWindows.Find(window);
  while (w && !w->platform && (w->style & WS_CHILD)) w = w->parent;
  WaylandSurface* s = w ? SurfaceOf(w) : nullptr;
  if (!s) return false;
  *view = ViewOfWaylandSurface(s);
  return view->width > 0 && view->height > 0;
}
