// The Wayland binding of the window system: a top-level window that is shown
// becomes an xdg-shell surface (full screen when it covers the display);
// everything else is kept in memory.
#pragma once

#include <cstdint>

#include "window/host.h"

struct wl_surface;

// Starts following the client's keyboard focus and its outputs' changes, and
// returns the window system.
HostWindowSystem* StartWaylandWindows();
// Whether the last surface shown was never configured within the time limit.
bool WaylandConfigureMissing();

// What the screen binding needs of the surface that shows a window (its
// top-level ancestor's): the surface, its size in device pixels, and a count
// that changes whenever the surface shows something else than was last drawn
// into it (a new size or scale). False for a window with no configured surface.
struct WaylandSurfaceView {
  wl_surface* surface;
  int32_t width, height;
  uint32_t generation;
};
bool ViewWaylandSurface(WindowHandle window, WaylandSurfaceView* view);
