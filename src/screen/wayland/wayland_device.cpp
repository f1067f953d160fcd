// Binds the graphics-device seam to the memory device's surfaces and exact
// blend, shown through the Wayland client's shared-memory buffers (XRGB8888: the back
// buffer's own byte order) attached to the window's Wayland surface. Only the
// parts changed since the last Present are copied and damaged; a buffer is
// written only after the compositor's "release" of it, and first receives what
// changed while it was away. A buffer is committed only when the compositor's
// frame callback says a new frame will be shown: the saver's loop keeps its
// pace, and what changes in between is shown with the next one. Not provided:
// a second device, display formats other than 32-bit, and a child window off
// its window's origin.
#include <wayland-client.h>

#include <cstring>
#include <vector>

#include "screen/device.h"
#include "screen/memory/memory_objects.h"
#include "screen/memory/presented_device.h"
#include "screen/memory/stretch_pixels.h"
#include "screen/memory/unshown_rects.h"
#include "wayland/wayland_buffer.h"
#include "wayland/wayland_client.h"
#include "window/wayland/wayland_host.h"

namespace {
// Buffers made at most: two suffice where the compositor copies a buffer on
// commit; a slow compositor may hold one while two more are written.
constexpr size_t kMaximumBuffers = 4;

// A buffer of the client's, with what of the picture it does not hold yet.
struct ShmBuffer {
  WaylandBuffer* shared;
  UnshownRects waiting;  // whole: all of it must be copied before it is shown
};

struct WaylandPresentation {
  WindowHandle window;
  wl_surface* surface;
  int32_t width, height;  // of the surface, and of every buffer, in pixels
  uint32_t generation;
  std::vector<ShmBuffer*> buffers;
  UnshownRects unshown;  // changed since the last commit
  int32_t dx, dy;        // where the back buffer's origin lies on the surface
  std::vector<WaylandDamage> damage;
  wl_callback* frame;  // asked with the last commit, until the compositor says "done"
};
WaylandPresentation state;

MemoryScreenDevice* OpenDevice();
void ShowChanges(WaylandPresentation* p);

// The compositor will show a new frame: what changed since the last commit
// goes now, also while the saver holds its last picture and presents no more.
void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* p = static_cast<WaylandPresentation*>(data);
  wl_callback_destroy(callback);
  p->frame = nullptr;
  ShowChanges(p);
}
const wl_callback_listener kFrameListener = {
    .done = OnFrameDone,
};

void ForgetFrame(WaylandPresentation* p) {
  if (p->frame) wl_callback_destroy(p->frame);
  p->frame = nullptr;
}

void DestroyBuffer(ShmBuffer* b) {
  DestroyWaylandBuffer(b->shared);
  delete b;
}

void DestroyBuffers() {
  for (ShmBuffer* b : state.buffers) DestroyBuffer(b);
  state.buffers.clear();
}

// A buffer of the surface's size in shared memory; null when memory is short.
ShmBuffer* MakeBuffer() {
  WaylandBuffer* shared = MakeWaylandBuffer(state.width, state.height);
  if (!shared) return nullptr;
  return new ShmBuffer{shared, UnshownRects{true, {}}};
}

// A buffer the compositor does not hold, made if none is free and there is room.
ShmBuffer* FreeBuffer() {
  for (ShmBuffer* b : state.buffers) {
    if (!b->shared->busy) return b;
  }
  if (state.buffers.size() >= kMaximumBuffers) return nullptr;
  ShmBuffer* made = MakeBuffer();
  if (made) state.buffers.push_back(made);
  return made;
}

// The window's surface as it is now; a new surface, size or scale makes the
// old buffers useless and everything is shown again.
bool FollowSurface(PresentedMemoryDevice* device) {
  WaylandSurfaceView view;
  if (!ViewWaylandSurface(state.window, &view)) return false;
  if (view.surface != state.surface || view.width != state.width || view.height != state.height) {
    DestroyBuffers();
    ForgetFrame(&state);
    state.surface = view.surface;
    state.width = view.width;
    state.height = view.height;
    device->ShowAllAgain();
  }
  if (view.generation != state.generation) {
    state.generation = view.generation;
    device->ShowAllAgain();
  }
  return true;
}

void StartPresentation(WindowHandle window) {
  DestroyBuffers();
  ForgetFrame(&state);
  state.window = window;
  state.surface = nullptr;
  state.width = state.height = 0;
  state.generation = 0;
  ClearUnshown(&state.unshown);
  state.dx = state.dy = 0;
}

// Copies rectangle r of the back buffer to (r.x + dx, r.y + dy) of the buffer.
void CopyRect(const MemorySurface& from, const PixelRect& r, int32_t dx, int32_t dy,
              ShmBuffer* to) {
  const size_t stride = static_cast<size_t>(state.width) * 4;
  for (int32_t row = 0; row < r.h; ++row) {
    std::memcpy(to->shared->pixels + static_cast<size_t>(r.y + dy + row) * stride +
                    static_cast<size_t>(r.x + dx) * 4,
                from.pixels.data() + static_cast<size_t>(r.y + row) * from.pitch +
                    static_cast<size_t>(r.x) * 4,
                static_cast<size_t>(r.w) * 4);
  }
}

// Attaches the buffer with what changed since the last commit as its damage,
// and asks to hear when the compositor will show the next frame.
void Commit(ShmBuffer* target) {
  state.frame = wl_surface_frame(state.surface);
  wl_callback_add_listener(state.frame, &kFrameListener, &state);
  state.damage.clear();
  if (state.unshown.whole) {
    state.damage.push_back(WaylandDamage{0, 0, state.width, state.height});
  }
  for (const PixelRect& r : state.unshown.rects) {
    state.damage.push_back(WaylandDamage{r.x, r.y, r.w, r.h});
  }
  CommitWaylandBuffer(state.surface, target->shared, state.damage.data(), state.damage.size());
  ClearUnshown(&state.unshown);
}

// Brings a free buffer up to the back buffer and shows it, unless the
// compositor has yet to show the last one. Without a free buffer the changes
// wait for the next Present or frame.
void ShowChanges(WaylandPresentation* p) {
  MemoryScreenDevice* device = OpenDevice();
  if (!device || !p->surface || p->frame || (!p->unshown.whole && p->unshown.rects.empty())) {
    return;
  }
  // A release may come after the window and its surface are gone.
  WaylandSurfaceView view;
  if (!ViewWaylandSurface(state.window, &view) || view.surface != state.surface) return;
  ShmBuffer* target = FreeBuffer();
  if (!target) return;
  const MemorySurface& b = device->backBuffer;
  const PixelRect whole{0, 0, b.width, b.height};
  if (target->waiting.whole)
    target->waiting.rects.assign(1, PixelRect{0, 0, state.width, state.height});
  for (const PixelRect& r : target->waiting.rects) {
    // The back buffer seen through the destination's offset, where it covers the surface.
    PixelRect back{r.x - state.dx, r.y - state.dy, r.w, r.h}, inside;
    if (IntersectPixelRects(back, whole, &inside)) CopyRect(b, inside, state.dx, state.dy, target);
  }
  ClearUnshown(&target->waiting);
  Commit(target);
}

// Every buffer, and the next commit, have yet to show rects.
bool NoteChanges(const std::vector<PixelRect>& rects, bool stretched) {
  for (ShmBuffer* buffer : state.buffers) {
    if (stretched) MarkAllUnshown(&buffer->waiting);
    for (const PixelRect& r : rects) AddUnshown(&buffer->waiting, r);
  }
  for (const PixelRect& r : rects) AddUnshown(&state.unshown, r);
  return state.unshown.whole || !state.unshown.rects.empty();
}

struct WaylandGraphicsDeviceBinding : PresentedMemoryDevice {
  bool LoadDeviceLibrary(const char*) override { return WaylandConnected(); }
  bool FindCreateFunction(const char*) override { return true; }

  uint32_t GetAdapterModeCount(Direct3DObject*, uint32_t adapter, D3DFORMAT format) override {
    return adapter == 0 && format == D3DFMT_X8R8G8B8 ? 1 : 0;
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject*, uint32_t adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || !WaylandConnected()) return D3DERR_INVALIDCALL;
    const WaylandOutput* output = WaylandChosenOutput();
    if (!output) return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{static_cast<uint32_t>(output->width),
                           static_cast<uint32_t>(output->height), 0, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }
  bool StartShowing(WindowHandle window) override {
    WaylandSurfaceView view;
    if (!ViewWaylandSurface(window, &view)) return false;
    StartPresentation(window);
    return true;
  }
  void StopShowing() override { StartPresentation(nullptr); }
  // Takes in released buffers and new sizes without waiting for either.
  bool FollowWindow(PixelRect* bounds) override {
    if (!DispatchWaylandEvents() || !FollowSurface(this)) return false;
    *bounds = PixelRect{0, 0, state.width, state.height};
    return true;
  }
  bool ShowRects(const MemorySurface&, int32_t dx, int32_t dy, const std::vector<PixelRect>& rects,
                 bool all) override {
    const PixelRect surface{0, 0, state.width, state.height};
    if (!NoteChanges(all ? std::vector<PixelRect>{surface} : rects, false)) return true;
    state.dx = dx;
    state.dy = dy;
    ShowChanges(&state);
    // Sent now; what comes back is read with the next frame's events.
    return FlushWaylandRequests();
  }
  bool ShowStretched(const MemorySurface& b, const PixelRect& from, const PixelRect& to) override {
    const PixelRect surface{0, 0, state.width, state.height};
    if (!NoteChanges({surface}, true)) return true;
    state.dx = to.x - from.x;
    state.dy = to.y - from.y;
    // A stretched picture is drawn into the buffer at once, so it waits for no frame.
    ForgetFrame(&state);
    if (ShmBuffer* target = FreeBuffer()) {
      PixelRect shown;
      if (IntersectPixelRects(to, surface, &shown)) {
        const size_t stride = static_cast<size_t>(state.width) * 4;
        StretchPixels(b.pixels.data(), static_cast<size_t>(b.pitch), from, to, shown,
                      target->shared->pixels + static_cast<size_t>(shown.y) * stride +
                          static_cast<size_t>(shown.x) * 4,
                      stride);
      }
      // Not a copy of the back buffer: copied whole next time.
      MarkAllUnshown(&target->waiting);
      Commit(target);
    }
    return FlushWaylandRequests();
  }
};

WaylandGraphicsDeviceBinding binding;

MemoryScreenDevice* OpenDevice() {
  return binding.OpenDevice();
}
}  // namespace

GraphicsDevice* WaylandGraphicsDevice() {
  return &binding;
}
