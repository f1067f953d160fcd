// The Wayland client's shared-memory buffers. Each reaches its "release"
// listener through the listener's data pointer.
#include "wayland/wayland_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "wayland/wayland_client.h"

namespace {
// Runs when the compositor lets go of the buffer. The listener's data is the WaylandBuffer itself,
// set where the listener is added, so clearing busy lets the caller write its pixels again.
void OnRelease(void* data, wl_buffer*) {
  static_cast<WaylandBuffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {
    .release = OnRelease,
};
}  // namespace

WaylandBuffer* MakeWaylandBuffer(int32_t width, int32_t height) {
  // A pool's size is an int32_t: a larger buffer is refused, never sent cut down.
  if (width <= 0 || height <= 0 || width > kWaylandLargestSide || height > kWaylandLargestSide) {
    return nullptr;
  }
  // Four bytes per XRGB8888 pixel. The total is computed in size_t and checked against INT32_MAX
  // before the pool gets it, e.g. 1920 x 1080 gives a stride of 7680 and 8294400 bytes.
  const int32_t stride = width * 4;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  if (bytes > static_cast<size_t>(INT32_MAX)) return nullptr;
  int fd = memfd_create("vennark-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* pixels = MAP_FAILED;
  // The file is sized before it is mapped. A failed ftruncate leaves pixels at MAP_FAILED and
  // takes the same exit as a failed mmap.
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (pixels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(WaylandShm(), fd, static_cast<int32_t>(bytes));
  auto* b = new WaylandBuffer{};
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive on its own, so the pool and the fd can go at once,
  // while the mapping stays for writing pixels.
  wl_shm_pool_destroy(pool);
  close(fd);
  b->pixels = static_cast<uint8_t*>(pixels);
  b->bytes = bytes;
  b->width = width;
  b->height = height;
  b->stride = stride;
  wl_buffer_add_listener(b->buffer, &kBufferListener, b);
  return b;
}

void DestroyWaylandBuffer(WaylandBuffer* b) {
  // The protocol object goes first, then the mapping, then the struct the listener's data points
  // at.
  wl_buffer_destroy(b->buffer);
  munmap(b->pixels, b->bytes);
  delete b;
}

void CommitWaylandBuffer(wl_surface* surface, WaylandBuffer* b, const WaylandDamage* damage,
                         size_t count) {
  wl_surface_attach(surface, b->buffer, 0, 0);
  for (size_t i = 0; i < count; ++i) {
    wl_surface_damage_buffer(surface, damage[i].x, damage[i].y, damage[i].width, damage[i].height);
  }
  wl_surface_commit(surface);
  // Set after the commit; only OnRelease clears it.
  b->busy = true;
}
