// Binds the graphics-device seam to Direct3D 9, loaded from its library at run
// time, and to GDI for the solid fill: each method is the one call it names.
// The whole seam is provided.
#include <d3d9.h>
#include <windows.h>

#include "screen/device.h"

namespace {
using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT);

// Filled by the binding's loading calls and read by Direct3DCreate9. The order is
// LoadDeviceLibrary, then FindCreateFunction, then Direct3DCreate9: each step uses what the one
// before stored, and create is called without a null check.
struct Direct3D9State {
  HMODULE library;
  Direct3DCreate9Function create;
};
Direct3D9State state;

// The As* casts treat each opaque seam pointer as the COM interface it was cast from. The binding
// hands out only interface pointers cast this way (CreateDevice, GetBackBuffer, CreateTexture,
// CreateOffscreenPlainSurface, GetSurfaceLevel), so the casts back match.
IDirect3D9* AsDirect3D(Direct3DObject* o) {
  return reinterpret_cast<IDirect3D9*>(o);
}
IDirect3DDevice9* AsDevice(Direct3DDevice* d) {
  return reinterpret_cast<IDirect3DDevice9*>(d);
}
IDirect3DSurface9* AsSurface(Direct3DSurface* s) {
  return reinterpret_cast<IDirect3DSurface9*>(s);
}
IDirect3DTexture9* AsTexture(Direct3DTexture* t) {
  return reinterpret_cast<IDirect3DTexture9*>(t);
}

// WindowRect and RECT are distinct types, so the four edges are copied field by field.
RECT AsRect(const WindowRect& r) {
  return RECT{r.left, r.top, r.right, r.bottom};
}

struct Direct3D9Binding : GraphicsDevice {
  bool LoadDeviceLibrary(const char* libraryName) override {
    // LoadLibraryA answers null when the library cannot be loaded, which becomes false here.
    state.library = LoadLibraryA(libraryName);
    return state.library != nullptr;
  }
  bool FindCreateFunction(const char* entryName) override {
    // A name the library does not export gives a null FARPROC, so create is null and the answer is
    // false.
    FARPROC entry = GetProcAddress(state.library, entryName);
    state.create = reinterpret_cast<Direct3DCreate9Function>(reinterpret_cast<void*>(entry));
    return state.create != nullptr;
  }
  Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) override {
    // Direct3DCreate9 calls state.create without checking it, so FindCreateFunction must have
    // succeeded first.
    return reinterpret_cast<Direct3DObject*>(state.create(sdkVersion));
  }

  uint32_t GetAdapterModeCount(Direct3DObject* direct3d, uint32_t adapter,
                               D3DFORMAT format) override {
    return AsDirect3D(direct3d)->GetAdapterModeCount(adapter, format);
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject* direct3d, uint32_t adapter,
                                D3DDISPLAYMODE* mode) override {
    return AsDirect3D(direct3d)->GetAdapterDisplayMode(adapter, mode);
  }
  HRESULT GetDeviceCaps(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                        uint32_t* devCaps) override {
    // The whole D3DCAPS9 is filled into a local. Only DevCaps is copied out, and only on success,
    // so on failure the caller's value stays as it was.
    D3DCAPS9 caps{};
    HRESULT result = AsDirect3D(direct3d)->GetDeviceCaps(adapter, type, &caps);
    if (SUCCEEDED(result)) *devCaps = caps.DevCaps;
    return result;
  }
  HRESULT CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                       WindowHandle focusWindow, uint32_t behaviourFlags,
                       D3DPRESENT_PARAMETERS* parameters, Direct3DDevice** device) override {
    // made starts null, and *device is written whatever the result, so the caller always gets a
    // defined pointer to test.
    IDirect3DDevice9* made = nullptr;
    HRESULT result = AsDirect3D(direct3d)->CreateDevice(
        adapter, type, static_cast<HWND>(focusWindow), behaviourFlags, parameters, &made);
    *device = reinterpret_cast<Direct3DDevice*>(made);
    return result;
  }
  void ReleaseDirect3D(Direct3DObject* direct3d) override { AsDirect3D(direct3d)->Release(); }

  HRESULT TestCooperativeLevel(Direct3DDevice* device) override {
    return AsDevice(device)->TestCooperativeLevel();
  }
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* parameters) override {
    return AsDevice(device)->Reset(parameters);
  }
  HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                  const WindowRect* destination) override {
    // RECT{} is only a placeholder. A null WindowRect is passed on as a null RECT pointer, not as
    // an empty rectangle, and the window override and dirty region are always null.
    RECT from = source ? AsRect(*source) : RECT{}, to = destination ? AsRect(*destination) : RECT{};
    return AsDevice(device)->Present(source ? &from : nullptr, destination ? &to : nullptr, nullptr,
                                     nullptr);
  }
  HRESULT GetBackBuffer(Direct3DDevice* device, uint32_t swapChain, uint32_t index,
                        D3DBACKBUFFER_TYPE type, Direct3DSurface** surface) override {
    // Same out-pointer pattern as CreateDevice: got starts null and is stored regardless of the
    // result.
    IDirect3DSurface9* got = nullptr;
    HRESULT result = AsDevice(device)->GetBackBuffer(swapChain, index, type, &got);
    *surface = reinterpret_cast<Direct3DSurface*>(got);
    return result;
  }
  HRESULT BeginScene(Direct3DDevice* device) override { return AsDevice(device)->BeginScene(); }
  HRESULT EndScene(Direct3DDevice* device) override { return AsDevice(device)->EndScene(); }
  HRESULT Clear(Direct3DDevice* device, uint32_t count, const D3DRECT* rects, uint32_t flags,
                D3DCOLOR colour, float z, uint32_t stencil) override {
    return AsDevice(device)->Clear(count, rects, flags, colour, z, stencil);
  }
  HRESULT SetRenderState(Direct3DDevice* device, D3DRENDERSTATETYPE type, uint32_t value) override {
    return AsDevice(device)->SetRenderState(type, value);
  }
  HRESULT SetFVF(Direct3DDevice* device, uint32_t vertexFormat) override {
    return AsDevice(device)->SetFVF(vertexFormat);
  }
  HRESULT SetTextureStageState(Direct3DDevice* device, uint32_t stage,
                               D3DTEXTURESTAGESTATETYPE type, uint32_t value) override {
    return AsDevice(device)->SetTextureStageState(stage, type, value);
  }
  HRESULT SetSamplerState(Direct3DDevice* device, uint32_t sampler, D3DSAMPLERSTATETYPE type,
                          uint32_t value) override {
    return AsDevice(device)->SetSamplerState(sampler, type, value);
  }
  HRESULT SetSoftwareVertexProcessing(Direct3DDevice* device, int32_t software) override {
    return AsDevice(device)->SetSoftwareVertexProcessing(software);
  }
  HRESULT CreateTexture(Direct3DDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                        uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        Direct3DTexture** texture) override {
    // The last argument, the shared handle, is always null.
    IDirect3DTexture9* made = nullptr;
    HRESULT result =
        AsDevice(device)->CreateTexture(width, height, levels, usage, format, pool, &made, nullptr);
    *texture = reinterpret_cast<Direct3DTexture*>(made);
    return result;
  }
  HRESULT CreateOffscreenPlainSurface(Direct3DDevice* device, uint32_t width, uint32_t height,
                                      D3DFORMAT format, D3DPOOL pool,
                                      Direct3DSurface** surface) override {
    IDirect3DSurface9* made = nullptr;
    HRESULT result =
        AsDevice(device)->CreateOffscreenPlainSurface(width, height, format, pool, &made, nullptr);
    *surface = reinterpret_cast<Direct3DSurface*>(made);
    return result;
  }
  HRESULT SetTexture(Direct3DDevice* device, uint32_t stage, Direct3DTexture* texture) override {
    return AsDevice(device)->SetTexture(stage, AsTexture(texture));
  }
  HRESULT DrawPrimitiveUP(Direct3DDevice* device, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                          const void* vertices, uint32_t stride) override {
    return AsDevice(device)->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  }
  // Release drops this binding's reference to the device. The seam pointer must not be used
  // afterwards.
  void ReleaseDevice(Direct3DDevice* device) override { AsDevice(device)->Release(); }

  HRESULT GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                          Direct3DSurface** surface) override {
    IDirect3DSurface9* got = nullptr;
    HRESULT result = AsTexture(texture)->GetSurfaceLevel(level, &got);
    *surface = reinterpret_cast<Direct3DSurface*>(got);
    return result;
  }
  void ReleaseTexture(Direct3DTexture* texture) override { AsTexture(texture)->Release(); }

  HRESULT LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked, uint32_t flags) override {
    // The rectangle argument is null, so every lock covers the whole surface.
    return AsSurface(surface)->LockRect(locked, nullptr, flags);
  }
  HRESULT UnlockRect(Direct3DSurface* surface) override { return AsSurface(surface)->UnlockRect(); }
  HRESULT GetDC(Direct3DSurface* surface, DeviceContextHandle* context) override {
    // The HDC is passed back as an untyped DeviceContextHandle. ReleaseDC casts it back, so the
    // two calls must be paired on the same surface.
    HDC got = nullptr;
    HRESULT result = AsSurface(surface)->GetDC(&got);
    *context = got;
    return result;
  }
  HRESULT ReleaseDC(Direct3DSurface* surface, DeviceContextHandle context) override {
    return AsSurface(surface)->ReleaseDC(static_cast<HDC>(context));
  }
  void ReleaseSurface(Direct3DSurface* surface) override { AsSurface(surface)->Release(); }

  bool FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                          uint32_t colour) override {
    // The brush is created, used once and deleted in the same call, so nothing is kept between
    // fills. FillRect's result is ignored, so true only means a brush could be made.
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return false;
    RECT area;
    SetRect(&area, rect.left, rect.top, rect.right, rect.bottom);
    FillRect(static_cast<HDC>(context), &area, brush);
    DeleteObject(brush);
    return true;
  }
};

// There is a single binding object. Direct3D9Device answers its address every time, so every
// caller shares the one state above.
Direct3D9Binding binding;
}  // namespace

GraphicsDevice* Direct3D9Device() {
  return &binding;
}
