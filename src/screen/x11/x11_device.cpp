// Binds the graphics-device seam to the memory device's surfaces and exact blend,
// presented from system memory through our own X11 images (src/x11) in the
// window the X11 client made or took over. Only the parts changed since the
// last Present are shown. A window without pixels makes the device lost. Not
// provided: a second device, and a child window off its window's origin.
#include <X11/Xlib.h>

#include <vector>

#include "screen/device.h"
#include "screen/memory/memory_objects.h"
#include "screen/memory/presented_device.h"
#include "screen/memory/stretch_pixels.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"
#include "x11/x11_presentation.h"

namespace {
struct X11WindowShown {
  WindowHandle handle;
  X11Window* window;
  X11Presentation* x11;               // what is shown in the window
  int32_t windowWidth, windowHeight;  // the window's size in pixels
  uint64_t losses;                    // the window's losses when it was last shown whole
  std::vector<uint8_t> stretched;     // a stretched picture
};
X11WindowShown state;

D3DFORMAT FormatOfDisplay() {
  Display* d = X11Display();
  switch (DefaultDepth(d, DefaultScreen(d))) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return D3DFMT_R5G6B5;
    default:
      return D3DFMT_X8R8G8B8;
  }
}

// The server's completion events for our images come among the window's events.
void OnEvent(void* presentation, const XEvent* event) {
  NoteX11Event(static_cast<X11Presentation*>(presentation), event);
}

// Reads the window's size in pixels, and has everything shown again when the
// window lost what it showed; false while the window has no pixels or is gone.
bool FollowWindowSize(PresentedMemoryDevice* device) {
  // The window binding releases the client's window with the window: a stale
  // pointer is never asked for anything.
  if (!state.window || X11WindowOf(state.handle) != state.window || !X11Connected()) return false;
  const int32_t width = X11WindowWidth(state.window), height = X11WindowHeight(state.window);
  const uint64_t losses = X11WindowLosses(state.window);
  if (width != state.windowWidth || height != state.windowHeight || losses != state.losses) {
    state.windowWidth = width;
    state.windowHeight = height;
    state.losses = losses;
    device->ShowAllAgain();
  }
  return width > 0 && height > 0;
}

struct X11GraphicsDeviceBinding : PresentedMemoryDevice {
  // The connection stands for the library: the program opens it first.
  bool LoadDeviceLibrary(const char*) override { return X11Connected(); }
  bool FindCreateFunction(const char*) override { return true; }

  uint32_t GetAdapterModeCount(Direct3DObject*, uint32_t adapter, D3DFORMAT format) override {
    return adapter == 0 && X11Connected() && FormatOfDisplay() == format ? 1 : 0;
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject*, uint32_t adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || !X11Connected()) return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{static_cast<uint32_t>(X11ScreenWidth()),
                           static_cast<uint32_t>(X11ScreenHeight()), 0, FormatOfDisplay()};
    return D3D_OK;
  }
  bool StartShowing(WindowHandle handle) override {
    X11Window* window = X11WindowOf(handle);
    if (!window) return false;
    state.handle = handle;
    state.window = window;
    state.windowWidth = state.windowHeight = 0;
    int depth = 0;
    void* visual = X11WindowVisual(window, &depth);
    state.x11 = StartX11Presentation(X11Display(), X11WindowId(window), visual, depth);
    if (!state.x11) return false;
    AddX11EventWatcher(OnEvent, state.x11);
    state.losses = X11WindowLosses(window);
    FollowWindowSize(this);
    return true;
  }
  // The window is left as it is, to the window binding.
  void StopShowing() override {
    if (state.x11) RemoveX11EventWatcher(OnEvent, state.x11);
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
