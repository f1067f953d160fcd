// Binds the window system to the Wayland client: a top-level window, once
// shown, is an xdg_toplevel surface, full screen on the program's output when
// it covers the display; child windows, classes, properties and procedures are
// kept in memory. The compositor places and sizes the surfaces: moves and
// resizes of a shown window are not provided, nor raising it or giving it the
// keyboard. Sizes are in device pixels: a full-screen surface has the output's
// mode, shown through a viewport at the configured size where one is offered;
// otherwise the buffers are scaled by the fractional or the integer scale.
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/wayland_client.h"
#include "window/messages.h"
#include "window/recorded_windows.h"
#include "window/wayland/wayland_host.h"
#include "xdg-shell-client-protocol.h"

namespace {
constexpr int32_t kFractionDenominator = 120;
constexpr int32_t kLargestFraction = kWaylandLargestScale * kFractionDenominator;

struct WaylandSurface {
  RecordedWindow* window;
  wl_surface* surface;
  xdg_surface* shellSurface;
  xdg_toplevel* toplevel;
  wp_viewport* viewport;
  wp_fractional_scale_v1* fractional;
  int32_t fraction;                     // the preferred scale in 120ths, 0 until told
  int32_t offeredWidth, offeredHeight;  // the last toplevel configure, in surface units
  int32_t width, height;                // in device pixels, as last applied
  int32_t wantedWidth, wantedHeight;  // what the program asked for, where the compositor leaves it
  bool fullscreen;
  int32_t appliedScale;                 // the buffer scale last applied
  int32_t appliedWidth, appliedHeight;  // the viewport's destination last applied, or 0
  bool configured;
  uint32_t generation;
};

WaylandSurface* SurfaceOf(const RecordedWindow* w) {
  return static_cast<WaylandSurface*>(w->platform);
}

void Queue(RecordedWindows& windows, RecordedWindow* w, uint32_t message, uintptr_t wParam,
           intptr_t lParam) {
  windows.pending.push_back(WindowMessage{w, message, wParam, lParam});
}

struct WaylandWindows;
WaylandWindows& Windows();

int32_t OutputScale() {
  const WaylandOutput* o = WaylandChosenOutput();
  return o ? o->scale : 1;
}

// The device pixels of `units` surface units: by the fraction (rounded half away
// from zero) where the compositor gave one, else by the output's scale.
int32_t PixelsOf(int32_t units, const WaylandSurface& s) {
  if (s.fraction > 0) {
    return static_cast<int32_t>(
        std::lround(static_cast<double>(units) * s.fraction / kFractionDenominator));
  }
  return units * OutputScale();
}

// The surface units of `pixels` device pixels, the inverse of PixelsOf.
int32_t UnitsOf(int32_t pixels, const WaylandSurface& s) {
  if (s.fraction > 0) {
    return static_cast<int32_t>(
        std::lround(static_cast<double>(pixels) * kFractionDenominator / s.fraction));
  }
  return pixels / OutputScale();
}

void ApplyConfigure(WaylandSurface* s);

// Whether buffers of the integer scale have the output's mode: the configured
// size times the scale (or the mode itself, before a size is configured) is it.
bool IntegerScaleFits(const WaylandSurface& s, const WaylandOutput& o) {
  if (s.offeredWidth <= 0 || s.offeredHeight <= 0) {
    return o.width % o.scale == 0 && o.height % o.scale == 0;
  }
  return s.offeredWidth * o.scale == o.width && s.offeredHeight * o.scale == o.height;
}

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->offeredWidth = ClampWaylandSide(width);
  s->offeredHeight = ClampWaylandSide(height);
}
// A close request only becomes WM_CLOSE: whether to close is the program's decision.
void OnToplevelClose(void* data, xdg_toplevel*);
void OnToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {
    .configure = OnToplevelConfigure,
    .close = OnToplevelClose,
    .configure_bounds = OnToplevelBounds,
    .wm_capabilities = OnToplevelCapabilities,
};

void OnShellSurfaceConfigure(void* data, xdg_surface* shellSurface, uint32_t serial) {
  xdg_surface_ack_configure(shellSurface, serial);
  ApplyConfigure(static_cast<WaylandSurface*>(data));
}
const xdg_surface_listener kShellSurfaceListener = {
    .configure = OnShellSurfaceConfigure,
};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->fraction = static_cast<int32_t>(std::min<uint32_t>(scale, kLargestFraction));
  if (s->configured) ApplyConfigure(s);
}
const wp_fractional_scale_v1_listener kFractionalListener = {
    .preferred_scale = OnPreferredScale,
};

struct WaylandWindows : RecordedWindows {
  std::vector<WaylandSurface*> surfaces;
  bool configureMissing;  // the last surface made was never configured

  bool CoversDisplay(const RecordedWindow* w) {
    return w->rect.left == 0 && w->rect.top == 0 &&
           w->rect.right - w->rect.left == PrimaryDisplayWidth() &&
           w->rect.bottom - w->rect.top == PrimaryDisplayHeight();
  }

  // Makes the surface of a top-level window and waits for the compositor to
  // say how large it is. False when it never does.
  bool MakeSurface(RecordedWindow* w) {
    auto* s = new WaylandSurface{};
    s->window = w;
    s->surface = wl_compositor_create_surface(WaylandCompositor());
    s->shellSurface = xdg_wm_base_get_xdg_surface(WaylandShell(), s->surface);
    xdg_surface_add_listener(s->shellSurface, &kShellSurfaceListener, s);
    s->toplevel = xdg_surface_get_toplevel(s->shellSurface);
    xdg_toplevel_add_listener(s->toplevel, &kToplevelListener, s);
    s->wantedWidth = w->rect.right - w->rect.left;
    s->wantedHeight = w->rect.bottom - w->rect.top;
    s->fullscreen = CoversDisplay(w);
    // The saver's screen goes by the program's name, as its desktop entry does,
    // so that window lists and compositor rules can name it.
    xdg_toplevel_set_title(s->toplevel, s->fullscreen ? "Vennark" : w->title.c_str());
    xdg_toplevel_set_app_id(s->toplevel, "vennark");
    if (WaylandViewporter() && WaylandFractionalScaleManager()) {
      s->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(
          WaylandFractionalScaleManager(), s->surface);
      wp_fractional_scale_v1_add_listener(s->fractional, &kFractionalListener, s);
    }
    const WaylandOutput* output = WaylandChosenOutput();
    if (s->fullscreen) xdg_toplevel_set_fullscreen(s->toplevel, output ? output->output : nullptr);
    wl_surface_commit(s->surface);
    w->platform = s;
    surfaces.push_back(s);
    configureMissing = false;
    const int32_t step = 50;
    for (int32_t waited = 0; !s->configured && waited < kWaylandAnswerMilliseconds;
         waited += step) {
      if (!WaitForWaylandEvents(step)) return false;
    }
    configureMissing = !s->configured;
    return s->configured;
  }

  void DestroySurface(WaylandSurface* s) {
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), s));
    if (s->fractional) wp_fractional_scale_v1_destroy(s->fractional);
    if (s->viewport) wp_viewport_destroy(s->viewport);
    xdg_toplevel_destroy(s->toplevel);
    xdg_surface_destroy(s->shellSurface);
    wl_surface_destroy(s->surface);
    s->window->platform = nullptr;
    delete s;
    DispatchWaylandEvents();
  }

  RecordedWindow* WindowOfSurface(wl_surface* surface) {
    for (WaylandSurface* s : surfaces) {
      if (s->surface == surface) return s->window;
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
    // The surface goes first: the record, which it points back to, goes with the window.
    RecordedWindow* w = Find(window);
    if (WaylandSurface* s = w ? SurfaceOf(w) : nullptr) DestroySurface(s);
    return RecordedWindows::DestroyWindowOf(window);
  }

  bool ShowWindowOf(WindowHandle window, int32_t command) override {
    RecordedWindow* w = Find(window);
    if (!w || (w->style & WS_CHILD)) return RecordedWindows::ShowWindowOf(window, command);
    if (command == SW_HIDE) {
      if (WaylandSurface* s = SurfaceOf(w)) DestroySurface(s);
      return RecordedWindows::ShowWindowOf(window, command);
    }
    if (!SurfaceOf(w) && !MakeSurface(w)) {
      DestroySurface(SurfaceOf(w));
      return (w->style & WS_VISIBLE) != 0;
    }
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

  // The program's output's mode: the screen the saver covers, in device pixels.
  int32_t PrimaryDisplayWidth() override {
    const WaylandOutput* o = WaylandChosenOutput();
    return o ? o->width : 0;
  }
  int32_t PrimaryDisplayHeight() override {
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

void OnToplevelClose(void* data, xdg_toplevel*) {
  auto* s = static_cast<WaylandSurface*>(data);
  Queue(Windows(), s->window, WM_CLOSE, 0, 0);
}

// Takes the compositor's size (where it leaves the size to us, the output's for
// a full-screen window, else the one asked for) and the scale, tells the window
// when its size changed, and asks for a repaint.
void ApplyConfigure(WaylandSurface* s) {
  const bool first = !s->configured;
  s->configured = true;
  const WaylandOutput* output = WaylandChosenOutput();
  const bool wholeOutput = s->fullscreen && output && output->width > 0 && output->height > 0;
  int32_t width, height, bufferScale = 1, destinationWidth = 0, destinationHeight = 0;
  if (s->fraction > 0) {
    // The compositor's own fraction, through the viewport.
    width = s->offeredWidth > 0 ? PixelsOf(s->offeredWidth, *s)
            : wholeOutput       ? output->width
                                : s->wantedWidth;
    height = s->offeredHeight > 0 ? PixelsOf(s->offeredHeight, *s)
             : wholeOutput        ? output->height
                                  : s->wantedHeight;
    destinationWidth = s->offeredWidth > 0 ? s->offeredWidth : UnitsOf(width, *s);
    destinationHeight = s->offeredHeight > 0 ? s->offeredHeight : UnitsOf(height, *s);
  } else if (WaylandViewporter() && wholeOutput && !IntegerScaleFits(*s, *output)) {
    // No fraction told, and the integer scale misses the mode (sway 1.7 tells
    // 2 for 1.5): the output's device pixels, shown at the configured size,
    // which the output's own scale brings back to its mode.
    width = output->width;
    height = output->height;
    destinationWidth = s->offeredWidth > 0 ? s->offeredWidth : UnitsOf(width, *s);
    destinationHeight = s->offeredHeight > 0 ? s->offeredHeight : UnitsOf(height, *s);
  } else {
    bufferScale = OutputScale();
    width = s->offeredWidth > 0 ? s->offeredWidth * bufferScale
            : wholeOutput       ? output->width
                                : s->wantedWidth;
    height = s->offeredHeight > 0 ? s->offeredHeight * bufferScale
             : wholeOutput        ? output->height
                                  : s->wantedHeight;
  }
  // A destination of the buffer's own size is none: left unset, as the
  // compositor then shows the buffer untouched.
  if (destinationWidth == width && destinationHeight == height && bufferScale == 1) {
    destinationWidth = destinationHeight = 0;
  }
  if (!first && width == s->width && height == s->height && bufferScale == s->appliedScale &&
      destinationWidth == s->appliedWidth && destinationHeight == s->appliedHeight) {
    return;
  }
  // Takes effect with the next buffer, which the screen makes of the new size.
  wl_surface_set_buffer_scale(s->surface, bufferScale);
  // A viewport only while it is needed: sway 1.7 shows nothing of a surface
  // with one on an output of scale 1 once another output is scaled.
  if (destinationWidth > 0 && destinationHeight > 0) {
    if (!s->viewport) s->viewport = wp_viewporter_get_viewport(WaylandViewporter(), s->surface);
    wp_viewport_set_destination(s->viewport, destinationWidth, destinationHeight);
  } else if (s->viewport) {
    wp_viewport_destroy(s->viewport);
    s->viewport = nullptr;
  }
  s->appliedScale = bufferScale;
  s->appliedWidth = destinationWidth;
  s->appliedHeight = destinationHeight;
  s->width = width;
  s->height = height;
  ++s->generation;
  RecordedWindow* w = s->window;
  const bool resized =
      w->rect.right - w->rect.left != width || w->rect.bottom - w->rect.top != height;
  w->rect = WindowRect{0, 0, width, height};
  if (resized && !first) Queue(Windows(), w, WM_SIZE, SIZE_RESTORED, PackWords(width, height));
  Windows().RequestPaint(w);
}

// A new mode or scale of the program's output is followed at once; the
// compositor's configure that comes with it is followed as it arrives.
void OnOutputChanged(WaylandOutput* output) {
  if (output != WaylandChosenOutput()) return;
  for (WaylandSurface* s : Windows().surfaces) {
    if (s->configured) ApplyConfigure(s);
  }
}

void OnKeyboardFocus(wl_surface* surface, bool has) {
  RecordedWindow* w = Windows().WindowOfSurface(surface);
  if (w) Queue(Windows(), w, WM_ACTIVATE, has ? WA_ACTIVE : WA_INACTIVE, 0);
}
}  // namespace

HostWindowSystem* StartWaylandWindows() {
  WatchWaylandKeyboardFocus(OnKeyboardFocus);
  WatchWaylandOutputChanges(OnOutputChanged);
  return &waylandWindows;
}

bool WaylandConfigureMissing() {
  return waylandWindows.configureMissing;
}

bool ViewWaylandSurface(WindowHandle window, WaylandSurfaceView* view) {
  RecordedWindow* w = waylandWindows.Find(window);
  while (w && !w->platform && (w->style & WS_CHILD)) w = w->parent;
  WaylandSurface* s = w ? SurfaceOf(w) : nullptr;
  if (!s || !s->configured || s->width <= 0 || s->height <= 0) return false;
  *view = WaylandSurfaceView{s->surface, s->width, s->height, s->generation};
  return true;
}
