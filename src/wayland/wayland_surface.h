// The Wayland client's surfaces: each an xdg_toplevel with app id "vennark",
// full screen on the program's output or of a size the program asks for, that
// follows the compositor's configures and the output's mode and scale. Sizes
// are in device pixels: a full-screen surface has the output's mode, shown
// through a viewport at the configured size where the integer scale misses it;
// otherwise its buffers are scaled by the fractional or the integer scale.
#pragma once

#include <cstdint>

struct wl_surface;
struct WaylandSurface;

// What a surface tells the one that made it, through that one's data pointer.
struct WaylandSurfaceOwner {
  void* data;
  // After the first configure (first true), and whenever its size in device
  // pixels or the scale its buffers are shown at changed since.
  void (*changed)(void* data, int32_t width, int32_t height, bool first);
  // The compositor's "close": whether to close is the owner's decision.
  void (*closeRequested)(void* data);
};

// Makes a surface titled `title` and waits, at most kWaylandAnswerMilliseconds,
// for the compositor's first configure. Null when none came in time (then
// WaylandConfigureMissed says so) or the connection is gone.
WaylandSurface* MakeWaylandSurface(const char* title, bool fullscreen, int32_t width,
                                   int32_t height, WaylandSurfaceOwner owner);
void DestroyWaylandSurface(WaylandSurface* surface);
bool WaylandConfigureMissed();

// What the screen needs of a surface: the surface, its size in device pixels,
// and a count that changes whenever it shows something else than was last
// drawn into it (a new size or scale).
struct WaylandSurfaceView {
  wl_surface* surface;
  int32_t width, height;
  uint32_t generation;
};
WaylandSurfaceView ViewOfWaylandSurface(const WaylandSurface* surface);
// Whether the compositor asked the surface for more device pixels than the
// largest picture (a size times a scale); *width and *height say how many. Such
// a size is never applied: the program is to refuse it.
bool WaylandSurfaceTooLarge(const WaylandSurface* surface, int32_t* width, int32_t* height);
// The last such size refused of any surface, also after the surface is gone;
// false when none was.
bool WaylandSizeRefused(int32_t* width, int32_t* height);

// From now on, a new mode or scale of the program's output is followed by
// every surface at once (the configure that comes with it, as it arrives).
void FollowWaylandOutputChanges();
