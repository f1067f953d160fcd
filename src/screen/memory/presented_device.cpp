#include "screen/memory/presented_device.h"

#include "screen/memory/changed_rects.h"
#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_objects.h"
#include "screen/memory/presented_parts.h"

namespace {
MemoryScreenDevice* AsMemoryDevice(Direct3DDevice* d) {
  return reinterpret_cast<MemoryScreenDevice*>(d);
}
}  // namespace

HRESULT PresentedMemoryDevice::CreateDevice(Direct3DObject* direct3d, uint32_t adapter,
                                            D3DDEVTYPE type, WindowHandle focus, uint32_t flags,
                                            D3DPRESENT_PARAMETERS* p, Direct3DDevice** made) {
  if (device) return D3DERR_NOTAVAILABLE;
  showAll = true;
  lost = false;
  if (!StartShowing(p->hDeviceWindow)) {
    StopShowing();
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT result = CreateDeviceInMemory(direct3d, adapter, type, focus, flags, p, made);
  if (result < 0) {
    StopShowing();
    return result;
  }
  device = AsMemoryDevice(*made);
  return D3D_OK;
}

// Lost while the window has nothing to show in; to be reset once it has again.
HRESULT PresentedMemoryDevice::TestCooperativeLevel(Direct3DDevice* d) {
  if (HRESULT r = Memory().TestCooperativeLevel(d)) return r;
  PixelRect bounds;
  if (!FollowWindow(&bounds)) {
    lost = true;
    return D3DERR_DEVICELOST;
  }
  return lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// A lost back buffer comes back black, and all of it is shown again.
HRESULT PresentedMemoryDevice::Reset(Direct3DDevice* d, D3DPRESENT_PARAMETERS* p) {
  if (HRESULT r = Memory().Reset(d, p)) return r;
  lost = false;
  showAll = true;
  return D3D_OK;
}

HRESULT PresentedMemoryDevice::Present(Direct3DDevice* d, const WindowRect* source,
                                       const WindowRect* destination) {
  MemoryScreenDevice* m = AsMemoryDevice(d);
  FinishClear(&m->backBuffer);
  const MemorySurface& b = m->backBuffer;
  PixelRect bounds;
  if (!FollowWindow(&bounds)) return D3DERR_DEVICELOST;
  PixelRect from, to;
  if (!PresentedParts(b.width, b.height, source, destination, &from, &to)) return D3D_OK;
  const bool all = showAll;
  bool shown;
  if (to.w != from.w || to.h != from.h) {
    shown = ShowStretched(b, from, to);
  } else {
    rects.clear();
    if (all) {
      rects.push_back(from);
    } else {
      CollectChangedRects(*m, from, &rects);
    }
    const int32_t dx = to.x - from.x, dy = to.y - from.y;
    MovePixelRects(&rects, dx, dy, bounds);
    shown = ShowRects(b, dx, dy, rects, all);
  }
  // Only a Present of all of the back buffer has shown every change.
  if (from.x == 0 && from.y == 0 && from.w == b.width && from.h == b.height) {
    m->changed.Fill(0);
    showAll = false;
  }
  return shown ? D3D_OK : D3DERR_DEVICELOST;
}

// The window is left as it is, to the window binding.
void PresentedMemoryDevice::ForgetDevice() {
  if (!device) return;
  device = nullptr;
  StopShowing();
}
