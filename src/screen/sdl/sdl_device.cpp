// Binds the graphics-device seam to the memory device's surfaces and exact blend,
// presented from system memory: on X11 through our own images in the window
// (SDL's would wait for the server every frame), elsewhere through the SDL
// window surface. Only the parts changed since the last Present are shown. SDL's window and render
// events become the lost-device answers. Not provided: a second device, and a child window off its
// window's origin.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "screen/device.h"
#include "screen/memory/changed_rects.h"
#include "screen/memory/memory_backed_device.h"
#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_device.h"
#include "screen/memory/memory_objects.h"
#include "screen/x11/x11_presentation.h"
#include "window/sdl/sdl_window.h"

namespace {
struct SdlPresentation {
  MemoryScreenDevice* device;  // the open device, or null
  SDL_Window* window;
  Uint32 windowId;
  SDL_Surface* surface;  // the window surface last shown into, and its size
  int32_t surfaceWidth, surfaceHeight;
  bool x11;      // shown through our own X11 images rather than SDL's surface
  bool showAll;  // the window shows something else than what was last presented
  bool deviceReset, deviceLossReported, targetsReset, surfaceLost;
  std::vector<PixelRect> rects;  // what this Present shows, in the surface's coordinates
  std::vector<SDL_Rect> shown;
  std::vector<uint8_t> stretched;  // a stretched picture, for X11
};
SdlPresentation state;

MemoryScreenDevice* AsMemoryDevice(Direct3DDevice* d) {
  return reinterpret_cast<MemoryScreenDevice*>(d);
}

D3DFORMAT FormatOfDisplay(Uint32 format) {
  switch (SDL_BITSPERPIXEL(format)) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return D3DFMT_R5G6B5;
    default:
      return D3DFMT_X8R8G8B8;
  }
}

// SDL destroys a window's surface with the window: once the window is gone
// nothing of it may be asked for again.
bool WindowAlive() {
  return state.window && SDL_GetWindowFromID(state.windowId) == state.window;
}

// The window's size in pixels, noted as a change of surface when it changed.
bool X11WindowSize() {
  if (!WindowAlive()) return false;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(state.window, &width, &height);
  if (width != state.surfaceWidth || height != state.surfaceHeight) {
    state.surfaceWidth = width;
    state.surfaceHeight = height;
    state.showAll = true;
  }
  return width > 0 && height > 0;
}

// The window's surface, made again by SDL after a size change.
SDL_Surface* WindowSurface() {
  if (!WindowAlive()) return nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (surface && (surface != state.surface || surface->w != state.surfaceWidth ||
                  surface->h != state.surfaceHeight)) {
    state.surface = surface;
    state.surfaceWidth = surface->w;
    state.surfaceHeight = surface->h;
    state.showAll = true;
  }
  return surface;
}

// Where the window has lost what it showed, or its surface or the renderer behind
// it (where SDL draws the surface with one) was made again.
int WatchWindowEvents(void*, SDL_Event* event) {
  if (event->type == SDL_RENDER_DEVICE_RESET) {
    state.deviceReset = true;
    state.deviceLossReported = false;
  } else if (event->type == SDL_RENDER_TARGETS_RESET) {
    state.targetsReset = true;
  } else if (event->type == SDL_WINDOWEVENT && event->window.windowID == state.windowId) {
    switch (event->window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        state.showAll = true;
        break;
      default:
        break;
    }
  }
  return 0;
}

// The X server's answers to our images are ours alone: noted, and kept out of
// SDL's queue, where they would become window messages. Other events go on to
// the filter that was there before.
struct EarlierFilter {
  SDL_EventFilter filter;
  void* data;
  bool set;
};
EarlierFilter earlier;

int TakeX11Answers(void*, SDL_Event* event) {
  if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    NoteX11Event(&event->syswm.msg->msg.x11.event);
    return 0;
  }
  return earlier.filter ? earlier.filter(earlier.data, event) : 1;
}

void StartTakingX11Answers() {
  if (earlier.set) return;
  if (!SDL_GetEventFilter(&earlier.filter, &earlier.data)) earlier.filter = nullptr;
  earlier.set = true;
  SDL_SetEventFilter(TakeX11Answers, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void StopTakingX11Answers() {
  if (!earlier.set) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  SDL_SetEventFilter(earlier.filter, earlier.data);
  earlier = EarlierFilter{};
}

// Forgets the last device's window and what it showed.
void StartPresentation(SDL_Window* window) {
  state.device = nullptr;
  state.window = window;
  state.windowId = window ? SDL_GetWindowID(window) : 0;
  state.surface = nullptr;
  state.surfaceWidth = state.surfaceHeight = 0;
  state.x11 = false;
  state.showAll = true;
  state.deviceReset = state.deviceLossReported = state.targetsReset = state.surfaceLost = false;
}

// Copies a rectangle of the back buffer to the same size at (toX, toY) of the
// surface, in the surface's pixel format. The rectangle lies inside both.
void CopyToSurface(const MemorySurface& b, const PixelRect& from, int32_t toX, int32_t toY,
                   SDL_Surface* surface) {
  const uint8_t* source = b.pixels.data() + static_cast<size_t>(from.y) * b.pitch + from.x * 4;
  auto* target = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<size_t>(toY) * surface->pitch +
                 static_cast<size_t>(toX) * surface->format->BytesPerPixel;
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    for (int32_t row = 0; row < from.h; ++row) {
      std::memcpy(target + static_cast<size_t>(row) * surface->pitch,
                  source + static_cast<size_t>(row) * b.pitch, static_cast<size_t>(from.w) * 4);
    }
    return;
  }
  SDL_ConvertPixels(from.w, from.h, SDL_PIXELFORMAT_RGB888, source, b.pitch,
                    surface->format->format, target, surface->pitch);
}

// Nearest-pixel stretch of source onto destination, as Present does when the two
// differ in size: every pixel of the destination's part on the surface.
void StretchToSurface(const MemorySurface& b, const PixelRect& source, const PixelRect& destination,
                      SDL_Surface* surface) {
  PixelRect whole{0, 0, surface->w, surface->h}, shown;
  if (!IntersectPixelRects(destination, whole, &shown)) return;
  std::vector<uint8_t> row(static_cast<size_t>(shown.w) * 4);
  for (int32_t y = shown.y; y < shown.y + shown.h; ++y) {
    const int64_t sy = source.y + int64_t{y - destination.y} * source.h / destination.h;
    const uint8_t* line = b.pixels.data() + static_cast<size_t>(sy) * b.pitch;
    for (int32_t x = 0; x < shown.w; ++x) {
      const int64_t sx = source.x + int64_t{shown.x + x - destination.x} * source.w / destination.w;
      std::memcpy(&row[static_cast<size_t>(x) * 4], line + sx * 4, 4);
    }
    auto* target = static_cast<uint8_t*>(surface->pixels) +
                   static_cast<size_t>(y) * surface->pitch +
                   static_cast<size_t>(shown.x) * surface->format->BytesPerPixel;
    SDL_ConvertPixels(shown.w, 1, SDL_PIXELFORMAT_RGB888, row.data(), shown.w * 4,
                      surface->format->format, target, surface->pitch);
  }
  state.rects.push_back(shown);
}

// As StretchToSurface, into a picture of the shown part that X11 then shows.
bool StretchToX11(const MemorySurface& b, const PixelRect& source, const PixelRect& destination) {
  PixelRect whole{0, 0, state.surfaceWidth, state.surfaceHeight}, shown;
  if (!IntersectPixelRects(destination, whole, &shown)) return true;
  state.stretched.resize(static_cast<size_t>(shown.w) * shown.h * 4);
  for (int32_t y = 0; y < shown.h; ++y) {
    const int64_t sy = source.y + int64_t{shown.y + y - destination.y} * source.h / destination.h;
    const uint8_t* line = b.pixels.data() + static_cast<size_t>(sy) * b.pitch;
    uint8_t* row = &state.stretched[static_cast<size_t>(y) * shown.w * 4];
    for (int32_t x = 0; x < shown.w; ++x) {
      const int64_t sx = source.x + int64_t{shown.x + x - destination.x} * source.w / destination.w;
      std::memcpy(row + static_cast<size_t>(x) * 4, line + sx * 4, 4);
    }
  }
  X11Picture picture{
      state.stretched.data(), static_cast<size_t>(shown.w) * 4, shown.w, shown.h, shown.x, shown.y};
  return ShowX11Rects(picture, state.surfaceWidth, state.surfaceHeight, &shown, 1);
}

// The rectangles of source at destination's origin, cut to the window, shown by X11.
bool ShowThroughX11(const MemorySurface& b, const PixelRect& source, const PixelRect& destination) {
  const int32_t dx = destination.x - source.x, dy = destination.y - source.y;
  size_t kept = 0;
  for (const PixelRect& r : state.rects) {
    PixelRect moved{r.x + dx, r.y + dy, r.w, r.h};
    PixelRect whole{0, 0, state.surfaceWidth, state.surfaceHeight}, shown;
    if (IntersectPixelRects(moved, whole, &shown)) state.rects[kept++] = shown;
  }
  state.rects.resize(kept);
  X11Picture picture{b.pixels.data(), static_cast<size_t>(b.pitch), b.width, b.height, dx, dy};
  return ShowX11Rects(picture, state.surfaceWidth, state.surfaceHeight, state.rects.data(),
                      state.rects.size());
}

// The rectangles of source to show at destination's origin, cut to the surface,
// and copied there; afterwards in surface coordinates.
void CopyRects(const MemorySurface& b, const PixelRect& source, const PixelRect& destination,
               SDL_Surface* surface) {
  const int32_t dx = destination.x - source.x, dy = destination.y - source.y;
  size_t kept = 0;
  for (const PixelRect& r : state.rects) {
    PixelRect moved{r.x + dx, r.y + dy, r.w, r.h}, whole{0, 0, surface->w, surface->h}, shown;
    if (!IntersectPixelRects(moved, whole, &shown)) continue;
    CopyToSurface(b, PixelRect{shown.x - dx, shown.y - dy, shown.w, shown.h}, shown.x, shown.y,
                  surface);
    state.rects[kept++] = shown;
  }
  state.rects.resize(kept);
}

struct SdlGraphicsDeviceBinding : MemoryBackedDevice {
  // The video subsystem stands for the library: the window binding has usually started it.
  bool LoadDeviceLibrary(const char*) override {
    return SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  bool FindCreateFunction(const char*) override { return true; }

  uint32_t GetAdapterModeCount(Direct3DObject*, uint32_t adapter, D3DFORMAT format) override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &mode) != 0) return 0;
    return FormatOfDisplay(mode.format) == format ? 1 : 0;
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject*, uint32_t adapter, D3DDISPLAYMODE* mode) override {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) != 0) {
      return D3DERR_INVALIDCALL;
    }
    *mode = D3DDISPLAYMODE{static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
                           static_cast<uint32_t>(desktop.refresh_rate),
                           FormatOfDisplay(desktop.format)};
    return D3D_OK;
  }
  // Vertices are placed by the device itself.
  HRESULT GetDeviceCaps(Direct3DObject*, uint32_t, D3DDEVTYPE, uint32_t* devCaps) override {
    *devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    return D3D_OK;
  }
  // The back buffer is kept in 32-bit pixels whatever the display's format: the
  // window surface's format is met when the pixels are shown.
  HRESULT CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                       WindowHandle focus, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                       Direct3DDevice** device) override {
    SDL_Window* window = SdlWindowOf(p->hDeviceWindow);
    if (state.device || !window) return D3DERR_NOTAVAILABLE;
    StartPresentation(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
      // Should anyone ask SDL for the window's surface, it is not to be an OpenGL texture.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      if (!StartX11Presentation(info.info.x11.display, info.info.x11.window)) {
        return D3DERR_NOTAVAILABLE;
      }
      // The server's word that it has read an image comes among the window's events.
      StartTakingX11Answers();
      state.x11 = true;
      X11WindowSize();
    } else if (!WindowSurface()) {
      return D3DERR_NOTAVAILABLE;
    }
    D3DPRESENT_PARAMETERS inMemory = *p;
    inMemory.BackBufferFormat = D3DFMT_X8R8G8B8;
    HRESULT made = Memory().CreateDevice(direct3d, adapter, type, focus, flags, &inMemory, device);
    if (made < 0) return made;
    state.device = AsMemoryDevice(*device);
    SDL_DelEventWatch(WatchWindowEvents, nullptr);
    SDL_AddEventWatch(WatchWindowEvents, nullptr);
    return D3D_OK;
  }

  // Lost while the window has no surface to show in; to be reset once it has again.
  HRESULT TestCooperativeLevel(Direct3DDevice* device) override {
    if (HRESULT r = Memory().TestCooperativeLevel(device)) return r;
    if (state.x11 ? !X11WindowSize() : !WindowSurface()) {
      state.surfaceLost = true;
      return D3DERR_DEVICELOST;
    }
    if (state.deviceReset && !state.deviceLossReported) {
      state.deviceLossReported = true;
      return D3DERR_DEVICELOST;
    }
    return state.deviceReset || state.targetsReset || state.surfaceLost ? D3DERR_DEVICENOTRESET
                                                                        : D3D_OK;
  }
  // A lost back buffer comes back black, and all of it is shown again.
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* p) override {
    if (HRESULT r = Memory().Reset(device, p)) return r;
    state.deviceReset = state.targetsReset = state.surfaceLost = false;
    state.showAll = true;
    return D3D_OK;
  }
  HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                  const WindowRect* destination) override {
    MemoryScreenDevice* d = AsMemoryDevice(device);
    const MemorySurface& b = d->backBuffer;
    if (state.x11) return PresentThroughX11(d, source, destination);
    SDL_Surface* surface = WindowSurface();
    if (!surface) return D3DERR_DEVICELOST;
    PixelRect whole{0, 0, b.width, b.height}, from = whole, to;
    if (source) {
      PixelRect asked{source->left, source->top, source->right - source->left,
                      source->bottom - source->top};
      if (!IntersectPixelRects(asked, whole, &from)) return D3D_OK;
    }
    to = from;
    if (destination) {
      to = PixelRect{destination->left, destination->top, destination->right - destination->left,
                     destination->bottom - destination->top};
    }
    if (to.w <= 0 || to.h <= 0) return D3D_OK;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return D3DERR_DEVICELOST;
    state.rects.clear();
    if (to.w != from.w || to.h != from.h) {
      StretchToSurface(b, from, to, surface);
    } else {
      if (state.showAll) {
        state.rects.push_back(from);
      } else {
        CollectChangedRects(*d, from, &state.rects);
      }
      CopyRects(b, from, to, surface);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const bool all = from.x == 0 && from.y == 0 && from.w == b.width && from.h == b.height;
    if (all) {
      d->changed.Fill(0);
      state.showAll = false;
    }
    if (state.rects.empty()) return D3D_OK;
    state.shown.clear();
    for (const PixelRect& r : state.rects) state.shown.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
    return SDL_UpdateWindowSurfaceRects(state.window, state.shown.data(),
                                        static_cast<int>(state.shown.size())) == 0
               ? D3D_OK
               : D3DERR_DEVICELOST;
  }
  static HRESULT PresentThroughX11(MemoryScreenDevice* d, const WindowRect* source,
                                   const WindowRect* destination) {
    const MemorySurface& b = d->backBuffer;
    if (!X11WindowSize()) return D3DERR_DEVICELOST;
    PixelRect whole{0, 0, b.width, b.height}, from = whole, to;
    if (source) {
      PixelRect asked{source->left, source->top, source->right - source->left,
                      source->bottom - source->top};
      if (!IntersectPixelRects(asked, whole, &from)) return D3D_OK;
    }
    to = from;
    if (destination) {
      to = PixelRect{destination->left, destination->top, destination->right - destination->left,
                     destination->bottom - destination->top};
    }
    if (to.w <= 0 || to.h <= 0) return D3D_OK;
    state.rects.clear();
    bool shown;
    if (to.w != from.w || to.h != from.h) {
      shown = StretchToX11(b, from, to);
    } else {
      if (state.showAll) {
        state.rects.push_back(from);
      } else {
        CollectChangedRects(*d, from, &state.rects);
      }
      shown = ShowThroughX11(b, from, to);
    }
    if (from.x == 0 && from.y == 0 && from.w == b.width && from.h == b.height) {
      d->changed.Fill(0);
      state.showAll = false;
    }
    return shown ? D3D_OK : D3DERR_DEVICELOST;
  }

  // The window is left as it is: SDL frees its surface with it.
  void ReleaseDevice(Direct3DDevice* device) override {
    Memory().ReleaseDevice(device);
    ForgetDeviceIfGone();
  }
  void ReleaseSurface(Direct3DSurface* surface) override {
    Memory().ReleaseSurface(surface);
    ForgetDeviceIfGone();
  }

  // The memory device frees its device with the last reference, from either call.
  static void ForgetDeviceIfGone() {
    if (state.device && !MemoryBackBuffer(nullptr, nullptr, nullptr)) {
      SDL_DelEventWatch(WatchWindowEvents, nullptr);
      if (state.x11) {
        StopTakingX11Answers();
        EndX11Presentation();
      }
      StartPresentation(nullptr);
    }
  }
};

SdlGraphicsDeviceBinding binding;
}  // namespace

GraphicsDevice* SdlGraphicsDevice() {
  return &binding;
}
