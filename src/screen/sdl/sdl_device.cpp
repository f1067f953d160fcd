// Binds the graphics-device seam to the memory device's surfaces and exact blend,
// presented from system memory through our own X11 images in SDL's window (SDL's
// window surface would wait for the server every frame). Only the parts changed
// since the last Present are shown. SDL's window and render events become the
// lost-device answers. Not provided: a second device, windows of SDL's other
// video drivers (the program opens SDL on X11 only), and a child window off its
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
  X11Presentation* x11;               // what is shown in the window
  int32_t windowWidth, windowHeight;  // the window's size in pixels
  bool showAll;  // the window shows something else than what was last presented
  bool deviceReset, deviceLossReported, targetsReset, windowLost;
  std::vector<PixelRect> rects;    // what this Present shows, in the window's coordinates
  std::vector<uint8_t> stretched;  // a stretched picture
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

// Once SDL's window is destroyed its pointer is stale: nothing of it may be
// asked for again.
bool WindowAlive() {
  return state.window && SDL_GetWindowFromID(state.windowId) == state.window;
}

// The window's size in pixels, noted as a change of what it shows when it changed;
// false while it has no pixels.
bool X11WindowSize() {
  if (!WindowAlive()) return false;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(state.window, &width, &height);
  if (width != state.windowWidth || height != state.windowHeight) {
    state.windowWidth = width;
    state.windowHeight = height;
    state.showAll = true;
  }
  return width > 0 && height > 0;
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

int TakeX11Answers(void* presentation, SDL_Event* event) {
  if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    NoteX11Event(static_cast<X11Presentation*>(presentation), &event->syswm.msg->msg.x11.event);
    return 0;
  }
  return earlier.filter ? earlier.filter(earlier.data, event) : 1;
}

void StartTakingX11Answers(X11Presentation* presentation) {
  if (earlier.set) return;
  if (!SDL_GetEventFilter(&earlier.filter, &earlier.data)) earlier.filter = nullptr;
  earlier.set = true;
  SDL_SetEventFilter(TakeX11Answers, presentation);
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
  EndX11Presentation(state.x11);
  state.x11 = nullptr;
  state.device = nullptr;
  state.window = window;
  state.windowId = window ? SDL_GetWindowID(window) : 0;
  state.windowWidth = state.windowHeight = 0;
  state.showAll = true;
  state.deviceReset = state.deviceLossReported = state.targetsReset = state.windowLost = false;
}

// Nearest-pixel stretch of source onto destination, as Present does when the two
// differ in size, into a picture of the part on the window that X11 then shows.
bool StretchToX11(const MemorySurface& b, const PixelRect& source, const PixelRect& destination) {
  PixelRect whole{0, 0, state.windowWidth, state.windowHeight}, shown;
  if (!IntersectPixelRects(destination, whole, &shown)) return true;
  state.stretched.resize(static_cast<size_t>(shown.w) * shown.h * 4);
  StretchPixels(b.pixels.data(), static_cast<size_t>(b.pitch), source, destination, shown,
                state.stretched.data(), static_cast<size_t>(shown.w) * 4);
  X11Picture picture{
      state.stretched.data(), static_cast<size_t>(shown.w) * 4, shown.w, shown.h, shown.x, shown.y};
  return ShowX11Rects(state.x11, picture, state.windowWidth, state.windowHeight, &shown, 1);
}

// The rectangles of source at destination's origin, cut to the window, shown by X11.
bool ShowThroughX11(const MemorySurface& b, const PixelRect& source, const PixelRect& destination) {
  const int32_t dx = destination.x - source.x, dy = destination.y - source.y;
  MovePixelRects(&state.rects, dx, dy, PixelRect{0, 0, state.windowWidth, state.windowHeight});
  X11Picture picture{b.pixels.data(), static_cast<size_t>(b.pitch), b.width, b.height, dx, dy};
  return ShowX11Rects(state.x11, picture, state.windowWidth, state.windowHeight, state.rects.data(),
                      state.rects.size());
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
  HRESULT CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                       WindowHandle focus, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                       Direct3DDevice** device) override {
    SDL_Window* window = SdlWindowOf(p->hDeviceWindow);
    if (state.device || !window) return D3DERR_NOTAVAILABLE;
    StartPresentation(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
      return D3DERR_NOTAVAILABLE;
    }
    // Should anyone ask SDL for the window's surface, it is not to be an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    state.x11 = StartX11Presentation(info.info.x11.display, info.info.x11.window);
    if (!state.x11) return D3DERR_NOTAVAILABLE;
    // The server's word that it has read an image comes among the window's events.
    StartTakingX11Answers(state.x11);
    X11WindowSize();
    HRESULT made = CreateDeviceInMemory(direct3d, adapter, type, focus, flags, p, device);
    if (made < 0) {
      StopTakingX11Answers();
      StartPresentation(nullptr);
      return made;
    }
    state.device = AsMemoryDevice(*device);
    SDL_DelEventWatch(WatchWindowEvents, nullptr);
    SDL_AddEventWatch(WatchWindowEvents, nullptr);
    return D3D_OK;
  }

  // Lost while the window has no pixels to show in; to be reset once it has again.
  HRESULT TestCooperativeLevel(Direct3DDevice* device) override {
    if (HRESULT r = Memory().TestCooperativeLevel(device)) return r;
    if (!X11WindowSize()) {
      state.windowLost = true;
      return D3DERR_DEVICELOST;
    }
    if (state.deviceReset && !state.deviceLossReported) {
      state.deviceLossReported = true;
      return D3DERR_DEVICELOST;
    }
    return state.deviceReset || state.targetsReset || state.windowLost ? D3DERR_DEVICENOTRESET
                                                                       : D3D_OK;
  }
  // A lost back buffer comes back black, and all of it is shown again.
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* p) override {
    if (HRESULT r = Memory().Reset(device, p)) return r;
    state.deviceReset = state.targetsReset = state.windowLost = false;
    state.showAll = true;
    return D3D_OK;
  }
  HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                  const WindowRect* destination) override {
    MemoryScreenDevice* d = AsMemoryDevice(device);
    FinishClear(&d->backBuffer);
    const MemorySurface& b = d->backBuffer;
    if (!X11WindowSize()) return D3DERR_DEVICELOST;
    PixelRect from, to;
    if (!PresentedParts(b.width, b.height, source, destination, &from, &to)) return D3D_OK;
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

  // The window is left as it is, to the window binding.
  void ForgetDevice() override {
    if (state.device) {
      SDL_DelEventWatch(WatchWindowEvents, nullptr);
      StopTakingX11Answers();
      StartPresentation(nullptr);
    }
  }
};

SdlGraphicsDeviceBinding binding;
}  // namespace

GraphicsDevice* SdlGraphicsDevice() {
  return &binding;
}
