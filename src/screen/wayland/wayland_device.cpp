// Binds the graphics-device seam to the memory device's surfaces and exact
// blend, shown through the Wayland client's shared-memory buffers (XRGB8888: the back
// buffer's own byte order) attached to the window's Wayland surface. Only the
// parts changed since the last Present are copied and damaged; a buffer is
// written only after the compositor released it, and first receives what
// changed while it was away. Not provided: a second device, display formats
// other than 32-bit, and a child window off its window's origin.
#include <wayland-client.h>

#include <cstring>
#include <vector>

#include "screen/device.h"
#include "screen/memory/changed_rects.h"
#include "screen/memory/memory_backed_device.h"
#include "screen/memory/memory_device.h"
#include "screen/memory/memory_objects.h"
#include "wayland/wayland_buffer.h"
#include "wayland/wayland_client.h"
#include "window/wayland/wayland_host.h"

namespace {
// Buffers made at most: two suffice where the compositor copies a buffer on
// commit; a slow compositor may hold one while two more are written.
constexpr size_t kMaximumBuffers = 4;
// Past this many rectangles waiting for a buffer, the whole picture is copied instead.
constexpr size_t kMaximumWaitingRects = 256;

// A buffer of the client's, with what the presentation knows of its pixels.
struct ShmBuffer {
  WaylandBuffer* shared;
  bool stale;                      // all of it must be copied before it is shown
  std::vector<PixelRect> waiting;  // what changed since it was last written
};

struct WaylandPresentation {
  MemoryScreenDevice* device;  // the open device, or null
  WindowHandle window;
  wl_surface* surface;
  int32_t width, height;  // of the surface, and of every buffer, in pixels
  uint32_t generation;
  std::vector<ShmBuffer*> buffers;
  std::vector<PixelRect> unshown;  // changed since the last commit
  int32_t dx, dy;                  // where the back buffer's origin lies on the surface
  bool showAll;                    // the surface must be shown whole
  bool surfaceLost;
  std::vector<PixelRect> rects;
  std::vector<WaylandDamage> damage;
};
WaylandPresentation state;

MemoryScreenDevice* AsMemoryDevice(Direct3DDevice* d) {
  return reinterpret_cast<MemoryScreenDevice*>(d);
}

void ShowChanges();

// Changes that found no free buffer are shown as soon as the compositor's
// "release" gives one back, also while the saver holds its last picture and
// presents no more.
void OnReleased(void*, WaylandBuffer*) {
  ShowChanges();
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
  WaylandBuffer* shared = MakeWaylandBuffer(state.width, state.height, nullptr, OnReleased);
  if (!shared) return nullptr;
  return new ShmBuffer{shared, true, {}};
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
bool FollowSurface() {
  WaylandSurfaceView view;
  if (!ViewWaylandSurface(state.window, &view)) return false;
  if (view.surface != state.surface || view.width != state.width || view.height != state.height) {
    DestroyBuffers();
    state.surface = view.surface;
    state.width = view.width;
    state.height = view.height;
    state.showAll = true;
  }
  if (view.generation != state.generation) {
    state.generation = view.generation;
    state.showAll = true;
  }
  return true;
}

void StartPresentation(WindowHandle window) {
  DestroyBuffers();
  state.device = nullptr;
  state.window = window;
  state.surface = nullptr;
  state.width = state.height = 0;
  state.generation = 0;
  state.unshown.clear();
  state.dx = state.dy = 0;
  state.showAll = true;
  state.surfaceLost = false;
}

// Adds r to a list of rectangles waiting to be copied or shown; a list grown
// too long becomes the whole surface.
void AddWaiting(std::vector<PixelRect>* list, bool* whole, const PixelRect& r) {
  if (*whole) return;
  if (list->size() >= kMaximumWaitingRects) {
    list->clear();
    *whole = true;
    return;
  }
  list->push_back(r);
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

// Attaches the buffer with what changed since the last commit as its damage.
void Commit(ShmBuffer* target) {
  state.damage.clear();
  for (const PixelRect& r : state.unshown)
    state.damage.push_back(WaylandDamage{r.x, r.y, r.w, r.h});
  CommitWaylandBuffer(state.surface, target->shared, state.damage.data(), state.damage.size());
  state.unshown.clear();
}

// Brings a free buffer up to the back buffer and shows it. Without a free
// buffer the changes wait until the compositor releases one.
void ShowChanges() {
  if (!state.device || !state.surface || state.unshown.empty()) return;
  // A release may come after the window and its surface are gone.
  WaylandSurfaceView view;
  if (!ViewWaylandSurface(state.window, &view) || view.surface != state.surface) return;
  ShmBuffer* target = FreeBuffer();
  if (!target) return;
  const MemorySurface& b = state.device->backBuffer;
  const PixelRect whole{0, 0, b.width, b.height};
  if (target->stale) target->waiting.assign(1, PixelRect{0, 0, state.width, state.height});
  for (const PixelRect& r : target->waiting) {
    // The back buffer seen through the destination's offset, where it covers the surface.
    PixelRect back{r.x - state.dx, r.y - state.dy, r.w, r.h}, inside;
    if (IntersectPixelRects(back, whole, &inside)) CopyRect(b, inside, state.dx, state.dy, target);
  }
  target->stale = false;
  target->waiting.clear();
  Commit(target);
}

struct WaylandGraphicsDeviceBinding : MemoryBackedDevice {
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
  HRESULT CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                       WindowHandle focus, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                       Direct3DDevice** device) override {
    WaylandSurfaceView view;
    if (state.device || !ViewWaylandSurface(p->hDeviceWindow, &view)) return D3DERR_NOTAVAILABLE;
    StartPresentation(p->hDeviceWindow);
    HRESULT made = CreateDeviceInMemory(direct3d, adapter, type, focus, flags, p, device);
    if (made < 0) return made;
    state.device = AsMemoryDevice(*device);
    return D3D_OK;
  }

  // Lost while the window has no surface to show in; to be reset once it has again.
  HRESULT TestCooperativeLevel(Direct3DDevice* device) override {
    if (HRESULT r = Memory().TestCooperativeLevel(device)) return r;
    if (!DispatchWaylandEvents() || !FollowSurface()) {
      state.surfaceLost = true;
      return D3DERR_DEVICELOST;
    }
    return state.surfaceLost ? D3DERR_DEVICENOTRESET : D3D_OK;
  }
  // A lost back buffer comes back black, and all of it is shown again.
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* p) override {
    if (HRESULT r = Memory().Reset(device, p)) return r;
    state.surfaceLost = false;
    state.showAll = true;
    return D3D_OK;
  }

  HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                  const WindowRect* destination) override {
    MemoryScreenDevice* d = AsMemoryDevice(device);
    FinishClear(&d->backBuffer);
    const MemorySurface& b = d->backBuffer;
    // Takes in released buffers and new sizes without waiting for either.
    if (!DispatchWaylandEvents() || !FollowSurface()) return D3DERR_DEVICELOST;
    const PixelRect surface{0, 0, state.width, state.height};
    PixelRect from, to;
    if (!PresentedParts(b.width, b.height, source, destination, &from, &to)) return D3D_OK;
    const bool stretched = to.w != from.w || to.h != from.h;
    const bool all = from.x == 0 && from.y == 0 && from.w == b.width && from.h == b.height;

    // What changed, in the surface's pixels.
    state.rects.clear();
    if (state.showAll || stretched) {
      state.rects.push_back(surface);
    } else {
      CollectChangedRects(*d, from, &state.rects);
      MovePixelRects(&state.rects, to.x - from.x, to.y - from.y, surface);
    }
    if (all) {
      d->changed.Fill(0);
      state.showAll = false;
    }
    for (ShmBuffer* buffer : state.buffers) {
      if (stretched) buffer->stale = true;
      for (const PixelRect& r : state.rects) AddWaiting(&buffer->waiting, &buffer->stale, r);
    }
    bool unshownWhole = false;
    for (const PixelRect& r : state.rects) AddWaiting(&state.unshown, &unshownWhole, r);
    if (unshownWhole) state.unshown.assign(1, surface);
    if (state.unshown.empty()) return D3D_OK;

    state.dx = to.x - from.x;
    state.dy = to.y - from.y;
    if (!stretched) {
      ShowChanges();
    } else if (ShmBuffer* target = FreeBuffer()) {
      PixelRect shown;
      if (IntersectPixelRects(to, surface, &shown)) {
        const size_t stride = static_cast<size_t>(state.width) * 4;
        StretchPixels(b.pixels.data(), static_cast<size_t>(b.pitch), from, to, shown,
                      target->shared->pixels + static_cast<size_t>(shown.y) * stride +
                          static_cast<size_t>(shown.x) * 4,
                      stride);
      }
      target->stale = true;  // not a copy of the back buffer: copied whole next time
      target->waiting.clear();
      Commit(target);
    }
    // Sent now; what comes back is read with the next frame's events.
    return FlushWaylandRequests() ? D3D_OK : D3DERR_DEVICELOST;
  }

  void ForgetDevice() override {
    if (state.device) StartPresentation(nullptr);
  }
};

WaylandGraphicsDeviceBinding binding;
}  // namespace

GraphicsDevice* WaylandGraphicsDevice() {
  return &binding;
}
