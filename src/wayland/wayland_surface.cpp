// The Wayland client's surfaces. Each reaches its listeners through their data
// pointer, and its owner through the owner's; every surface made is on a list,
// so that a change of the output reaches them all.
#include "wayland/wayland_surface.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/wayland_client.h"
#include "xdg-shell-client-protocol.h"

struct WaylandSurface {
  WaylandSurfaceOwner owner;
  wl_surface* surface;
  xdg_surface* shellSurface;
  xdg_toplevel* toplevel;
  wp_viewport* viewport;  // only while a destination is set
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
  int32_t refusedWidth, refusedHeight;  // a device size above the largest picture, or 0
};

namespace {
constexpr int32_t kFractionDenominator = 120;
constexpr int32_t kLargestFraction = kWaylandLargestScale * kFractionDenominator;

std::vector<WaylandSurface*> surfaces;
bool configureMissed = false;                 // the last surface made was never configured
int32_t refusedWidth = 0, refusedHeight = 0;  // the last size refused, or 0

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

// Takes the compositor's size (where it leaves the size to us, the output's for
// a full-screen surface, else the one asked for) and the scale, and tells the
// owner when the size or the scale changed.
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
  if (width > kWaylandLargestSide || height > kWaylandLargestSide) {
    s->refusedWidth = refusedWidth = width;
    s->refusedHeight = refusedHeight = height;
    s->owner.changed(s->owner.data, s->width, s->height, first);
    return;
  }
  s->refusedWidth = s->refusedHeight = 0;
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
  s->owner.changed(s->owner.data, width, height, first);
}

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->offeredWidth = ClampWaylandSide(width);
  s->offeredHeight = ClampWaylandSide(height);
}
void OnToplevelClose(void* data, xdg_toplevel*) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->owner.closeRequested(s->owner.data);
}
void OnToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {
    .configure = OnToplevelConfigure,
    .close = OnToplevelClose,
    .configure_bounds = OnToplevelBounds,
    .wm_capabilities = OnToplevelCapabilities,
};

// The toplevel's "configure" events end with the xdg_surface's, which is acked
// and applied.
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

void OnOutputChanged(WaylandOutput* output) {
  if (output != WaylandChosenOutput()) return;
  for (WaylandSurface* s : surfaces) {
    if (s->configured) ApplyConfigure(s);
  }
}
}  // namespace

WaylandSurface* MakeWaylandSurface(const char* title, bool fullscreen, int32_t width,
                                   int32_t height, WaylandSurfaceOwner owner) {
  auto* s = new WaylandSurface{};
  s->owner = owner;
  s->surface = wl_compositor_create_surface(WaylandCompositor());
  s->shellSurface = xdg_wm_base_get_xdg_surface(WaylandShell(), s->surface);
  xdg_surface_add_listener(s->shellSurface, &kShellSurfaceListener, s);
  s->toplevel = xdg_surface_get_toplevel(s->shellSurface);
  xdg_toplevel_add_listener(s->toplevel, &kToplevelListener, s);
  s->wantedWidth = width;
  s->wantedHeight = height;
  s->fullscreen = fullscreen;
  xdg_toplevel_set_title(s->toplevel, title);
  xdg_toplevel_set_app_id(s->toplevel, "vennark");
  if (WaylandViewporter() && WaylandFractionalScaleManager()) {
    s->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(
        WaylandFractionalScaleManager(), s->surface);
    wp_fractional_scale_v1_add_listener(s->fractional, &kFractionalListener, s);
  }
  const WaylandOutput* output = WaylandChosenOutput();
  if (fullscreen) xdg_toplevel_set_fullscreen(s->toplevel, output ? output->output : nullptr);
  wl_surface_commit(s->surface);
  surfaces.push_back(s);
  configureMissed = false;
  // Any event wakes the wait: the limit is a deadline, not a count of wake-ups.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t deadline =
      static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + kWaylandAnswerMilliseconds;
  bool connected = true;
  for (int64_t left = kWaylandAnswerMilliseconds; connected && !s->configured && left > 0;) {
    connected = WaitForWaylandEvents(static_cast<int32_t>(left));
    clock_gettime(CLOCK_MONOTONIC, &now);
    left = deadline - (static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  }
  if (s->configured) return s;
  configureMissed = connected;
  DestroyWaylandSurface(s);
  return nullptr;
}

void DestroyWaylandSurface(WaylandSurface* s) {
  surfaces.erase(std::find(surfaces.begin(), surfaces.end(), s));
  if (s->fractional) wp_fractional_scale_v1_destroy(s->fractional);
  if (s->viewport) wp_viewport_destroy(s->viewport);
  xdg_toplevel_destroy(s->toplevel);
  xdg_surface_destroy(s->shellSurface);
  // Nothing the client keeps may name the surface once it is gone; what the
  // compositor still sends about it reaches no listener (its proxies are gone).
  ForgetWaylandSurface(s->surface);
  wl_surface_destroy(s->surface);
  delete s;
  FlushWaylandRequests();
}

bool WaylandConfigureMissed() {
  return configureMissed;
}

WaylandSurfaceView ViewOfWaylandSurface(const WaylandSurface* s) {
  return WaylandSurfaceView{s->surface, s->width, s->height, s->generation};
}

bool WaylandSurfaceTooLarge(const WaylandSurface* s, int32_t* width, int32_t* height) {
  *width = s->refusedWidth;
  *height = s->refusedHeight;
  return s->refusedWidth > 0;
}

bool WaylandSizeRefused(int32_t* width, int32_t* height) {
  *width = refusedWidth;
  *height = refusedHeight;
  return refusedWidth > 0;
}

void FollowWaylandOutputChanges() {
  WatchWaylandOutputChanges(OnOutputChanged);
}
