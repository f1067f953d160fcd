// The base of the bindings that keep the picture in the memory device and show
// it in a window of their platform (an X11 window, a Wayland surface): the
// device's life around that window (create, test, reset, release) and the steps
// of every Present (the presented parts, the rectangles changed since the last
// Present, moved to where they go, the change marks cleared) are written here
// once. A platform supplies only its window's size in pixels and "show these
// rectangles of this picture" (or a stretched part of it).
#pragma once

#include <cstdint>
#include <vector>

#include "screen/memory/memory_backed_device.h"
#include "screen/memory/pixel_rect.h"

struct MemorySurface;
struct MemoryScreenDevice;

struct PresentedMemoryDevice : MemoryBackedDevice {
  // Showing in `window` can begin: false when it cannot be shown in.
  virtual bool StartShowing(WindowHandle window) = 0;
  // Forgets the window and everything shown in it (also after a failed start).
  virtual void StopShowing() = 0;
  // The window's pixels as they are now, in *bounds (origin 0, 0); calls
  // ShowAllAgain when they are no longer what was last shown. False while the
  // window has nothing to show in.
  virtual bool FollowWindow(PixelRect* bounds) = 0;
  // Shows `rects` (the window's coordinates, inside its bounds) of the picture
  // whose pixel (x, y) lies at (x + dx, y + dy) on the window; `all` when
  // everything must be shown again. False when nothing could show them.
  virtual bool ShowRects(const MemorySurface& picture, int32_t dx, int32_t dy,
                         const std::vector<PixelRect>& rects, bool all) = 0;
  // Shows `from` of the picture stretched onto `to` of the window.
  virtual bool ShowStretched(const MemorySurface& picture, const PixelRect& from,
                             const PixelRect& to) = 0;

  // What is shown is gone: the next Present shows everything.
  void ShowAllAgain() { showAll = true; }
  // The open device, or null.
  MemoryScreenDevice* OpenDevice() const { return device; }

  HRESULT CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                       WindowHandle focus, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                       Direct3DDevice** made) final;
  HRESULT TestCooperativeLevel(Direct3DDevice* d) final;
  HRESULT Reset(Direct3DDevice* d, D3DPRESENT_PARAMETERS* p) final;
  HRESULT Present(Direct3DDevice* d, const WindowRect* source, const WindowRect* destination) final;
  void ForgetDevice() final;

 private:
  MemoryScreenDevice* device = nullptr;
  bool showAll = true;           // the window shows something else than what was last presented
  bool lost = false;             // the window had nothing to show in since the last reset
  std::vector<PixelRect> rects;  // what this Present shows, in the window's coordinates
};
