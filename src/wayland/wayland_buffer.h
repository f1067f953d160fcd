// The Wayland client's shared-memory buffers: XRGB8888 pixels in a memfd,
// shared with the compositor through wl_shm, each marked free again when the
// compositor "release"s it.
#pragma once

#include <cstddef>
#include <cstdint>

struct wl_buffer;
struct wl_surface;

struct WaylandBuffer {
  wl_buffer* buffer;
  uint8_t* pixels;
  size_t bytes;
  int32_t width, height, stride;
  bool busy;  // attached, and not yet released by the compositor
};

// A buffer of that size; null when memory is short or it is larger than the
// largest picture.
WaylandBuffer* MakeWaylandBuffer(int32_t width, int32_t height);
void DestroyWaylandBuffer(WaylandBuffer* buffer);
// Attaches the buffer to the surface, damages the rectangles (in buffer
// pixels: x, y, width, height each) and commits; the buffer is busy until its release.
struct WaylandDamage {
  int32_t x, y, width, height;
};
void CommitWaylandBuffer(wl_surface* surface, WaylandBuffer* buffer, const WaylandDamage* damage,
                         size_t count);
