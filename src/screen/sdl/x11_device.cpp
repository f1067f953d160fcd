// Binds the graphics-device seam to the memory device's surfaces and exact blend,
// presented from system memory through our own X11 images (src/x11) in the X11
// window SDL made or took over (SDL's window surface would wait for the server
// every frame). Only the parts changed since the last Present are shown. A
// window without pixels makes the device lost. Not provided: a second device, windows of SDL's
// other video drivers (the program opens SDL on X11 only), and a child window off its window's
// origin.
#include <SDL.h>
#include <SDL_syswm.h>

#include <vector>

#include "screen/device.h"
#include "screen/memory/memory_objects.h"
#include "screen/memory/presented_device.h"
#include "screen/memory/stretch_pixels.h"
#include "window/sdl/sdl_window.h"
#include "x11/x11_presentation.h"

namespace {
struct X11WindowShown {
  SDL_Window* window;
  Uint32 windowId;
  X11Presentation* x11;               // what is shown in the window
  int32_t windowWidth, windowHeight;  // the window's size in pixels
  std::vector<uint8_t> stretched;     // a stretched picture
};
X11WindowShown state;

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

// Reads the window's size in pixels, and has everything shown again when it
// changed; false while the window has no pixels.
bool FollowWindowSize(PresentedMemoryDevice* device) {
  if (!WindowAlive()) return false;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(state.window, &width, &height);
  if (width != state.windowWidth || height != state.windowHeight) {
    state.windowWidth = width;
    state.windowHeight = height;
    device->ShowAllAgain();
  }
  return width > 0 && height > 0;
}

// Where the window has lost what it showed.
int WatchWindowEvents(void* device, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT && event->window.windowID == state.windowId) {
    switch (event->window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        static_cast<PresentedMemoryDevice*>(device)->ShowAllAgain();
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

struct X11GraphicsDeviceBinding : PresentedMemoryDevice {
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
  bool StartShowing(WindowHandle handle) override {
    SDL_Window* window = SdlWindowOf(handle);
    if (!window) return false;
    state.window = window;
    state.windowId = SDL_GetWindowID(window);
    state.windowWidth = state.windowHeight = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Should anyone ask SDL for the window's surface, it is not to be an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    state.x11 = StartX11Presentation(info.info.x11.display, info.info.x11.window);
    if (!state.x11) return false;
    // The server's completion events for our images come among the window's events.
    StartTakingX11Answers(state.x11);
    SDL_DelEventWatch(WatchWindowEvents, this);
    SDL_AddEventWatch(WatchWindowEvents, this);
    FollowWindowSize(this);
    return true;
  }
  // The window is left as it is, to the window binding.
  void StopShowing() override {
    SDL_DelEventWatch(WatchWindowEvents, this);
    StopTakingX11Answers();
    EndX11Presentation(state.x11);
    state = X11WindowShown{};
  }
  bool FollowWindow(PixelRect* bounds) override {
    if (!FollowWindowSize(this)) return false;
    *bounds = PixelRect{0, 0, state.windowWidth, state.windowHeight};
    return true;
  }
  bool ShowRects(const MemorySurface& b, int32_t dx, int32_t dy,
                 const std::vector<PixelRect>& rects, bool) override {
    X11Picture picture{b.pixels.data(), static_cast<size_t>(b.pitch), b.width, b.height, dx, dy};
    return ShowX11Rects(state.x11, picture, state.windowWidth, state.windowHeight, rects.data(),
                        rects.size());
  }
  // A picture of the part on the window, stretched as Present does when the
  // two differ in size, that X11 then shows.
  bool ShowStretched(const MemorySurface& b, const PixelRect& source,
                     const PixelRect& destination) override {
    PixelRect whole{0, 0, state.windowWidth, state.windowHeight}, shown;
    if (!IntersectPixelRects(destination, whole, &shown)) return true;
    state.stretched.resize(static_cast<size_t>(shown.w) * shown.h * 4);
    StretchPixels(b.pixels.data(), static_cast<size_t>(b.pitch), source, destination, shown,
                  state.stretched.data(), static_cast<size_t>(shown.w) * 4);
    X11Picture picture{state.stretched.data(),
                       static_cast<size_t>(shown.w) * 4,
                       shown.w,
                       shown.h,
                       shown.x,
                       shown.y};
    return ShowX11Rects(state.x11, picture, state.windowWidth, state.windowHeight, &shown, 1);
  }
};

X11GraphicsDeviceBinding binding;
}  // namespace

GraphicsDevice* X11GraphicsDevice() {
  return &binding;
}
