// The Wayland binding of the window system: a top-level window that is shown
// becomes a surface of the Wayland client (full screen when it covers the
// display); everything else is kept in memory.
#pragma once

#include <cstdint>

#include "wayland/wayland_surface.h"
#include "window/host.h"

// Starts following the client's keyboard focus and its outputs' changes, and
// returns the window system.
HostWindowSystem* StartWaylandWindows();
// Whether the last surface shown was never configured within the time limit.
bool WaylandConfigureMissing();

// What the screen binding needs of the surface that shows a window (its
// top-level ancestor's). False for a window with no configured surface.
bool ViewWaylandSurface(WindowHandle window, WaylandSurfaceView* view);
