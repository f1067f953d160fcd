// The graphics-device seam: the Direct3D 9 calls the screen and sprite logic
// makes, one method per call. Windows passes each through to "d3d9.dll"; the
// SDL and memory bindings give the same meaning. Installed once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"
#include "window/host.h"

#ifdef _WIN32
#include <d3d9.h>
#else
#include "screen/d3d_constants.h"
#endif

// Device objects, opaque to the logic: the COM interfaces themselves on Windows
// (IDirect3D9, IDirect3DDevice9, IDirect3DSurface9, IDirect3DTexture9).
struct Direct3DObject;
struct Direct3DDevice;
struct Direct3DSurface;
struct Direct3DTexture;
using DeviceContextHandle = void*;  // HDC

// Direct3D's FAILED: every negative result is a failure.
constexpr bool Failed(HRESULT result) {
  return result < 0;
}

// A vertex of the textured quad as DrawPrimitiveUP takes it, in the layout of the
// vertex format D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 (0x144).
struct QuadVertex {
  float x, y, z, rhw;  // screen pixels; z 0, rhw 1
  D3DCOLOR diffuse;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 28, "the vertex format 0x144 has a stride of 28 bytes");
constexpr uint32_t kQuadVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct GraphicsDevice {
  virtual ~GraphicsDevice() = default;
  // Run-time loading: LoadLibraryA, GetProcAddress, then the entry itself.
  virtual bool LoadDeviceLibrary(const char* libraryName) = 0;
  virtual bool FindCreateFunction(const char* entryName) = 0;
  virtual Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) = 0;

  // IDirect3D9.
  virtual uint32_t GetAdapterModeCount(Direct3DObject* direct3d, uint32_t adapter,
                                       D3DFORMAT format) = 0;
  virtual HRESULT GetAdapterDisplayMode(Direct3DObject* direct3d, uint32_t adapter,
                                        D3DDISPLAYMODE* mode) = 0;
  // GetDeviceCaps, answering only the DevCaps field of D3DCAPS9.
  virtual HRESULT GetDeviceCaps(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                                uint32_t* devCaps) = 0;
  virtual HRESULT CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                               WindowHandle focusWindow, uint32_t behaviourFlags,
                               D3DPRESENT_PARAMETERS* parameters, Direct3DDevice** device) = 0;
  virtual void ReleaseDirect3D(Direct3DObject* direct3d) = 0;

  // IDirect3DDevice9.
  virtual HRESULT TestCooperativeLevel(Direct3DDevice* device) = 0;
  virtual HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* parameters) = 0;
  // Present with no window override and no dirty region.
  virtual HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                          const WindowRect* destination) = 0;
  virtual HRESULT GetBackBuffer(Direct3DDevice* device, uint32_t swapChain, uint32_t index,
                                D3DBACKBUFFER_TYPE type, Direct3DSurface** surface) = 0;
  virtual HRESULT BeginScene(Direct3DDevice* device) = 0;
  virtual HRESULT EndScene(Direct3DDevice* device) = 0;
  virtual HRESULT Clear(Direct3DDevice* device, uint32_t count, const D3DRECT* rects,
                        uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil) = 0;
  virtual HRESULT SetRenderState(Direct3DDevice* device, D3DRENDERSTATETYPE state,
                                 uint32_t value) = 0;
  virtual HRESULT SetFVF(Direct3DDevice* device, uint32_t vertexFormat) = 0;
  virtual HRESULT SetTextureStageState(Direct3DDevice* device, uint32_t stage,
                                       D3DTEXTURESTAGESTATETYPE type, uint32_t value) = 0;
  virtual HRESULT SetSamplerState(Direct3DDevice* device, uint32_t sampler,
                                  D3DSAMPLERSTATETYPE type, uint32_t value) = 0;
  virtual HRESULT SetSoftwareVertexProcessing(Direct3DDevice* device, int32_t software) = 0;
  virtual HRESULT CreateTexture(Direct3DDevice* device, uint32_t width, uint32_t height,
                                uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                Direct3DTexture** texture) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(Direct3DDevice* device, uint32_t width,
                                              uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                              Direct3DSurface** surface) = 0;
  virtual HRESULT SetTexture(Direct3DDevice* device, uint32_t stage, Direct3DTexture* texture) = 0;
  virtual HRESULT DrawPrimitiveUP(Direct3DDevice* device, D3DPRIMITIVETYPE type,
                                  uint32_t primitiveCount, const void* vertices,
                                  uint32_t stride) = 0;
  virtual void ReleaseDevice(Direct3DDevice* device) = 0;

  // IDirect3DTexture9.
  virtual HRESULT GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                                  Direct3DSurface** surface) = 0;
  virtual void ReleaseTexture(Direct3DTexture* texture) = 0;

  // IDirect3DSurface9; a lock always takes the whole surface.
  virtual HRESULT LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked, uint32_t flags) = 0;
  virtual HRESULT UnlockRect(Direct3DSurface* surface) = 0;
  virtual HRESULT GetDC(Direct3DSurface* surface, DeviceContextHandle* context) = 0;
  virtual HRESULT ReleaseDC(Direct3DSurface* surface, DeviceContextHandle context) = 0;
  virtual void ReleaseSurface(Direct3DSurface* surface) = 0;
  // Not a Direct3D call: for a surface locked for writing, marks that the locker
  // sets where it writes until the unlock, a bit for every kWriteMarkBytes
  // bytes from the locked address, in 64-bit words. The device then takes only
  // the marked parts as written, where it would otherwise take the whole surface.
  // Null from a device that does not keep track (Direct3D itself).
  virtual uint64_t* LockedWriteMarks(Direct3DSurface*) { return nullptr; }
  // Not a Direct3D call: whether every byte of the surface is known to be zero
  // (as made, or filled so since). False from a device that does not keep track
  // (Direct3D itself), which then gets the calls a copy of zeros would make.
  virtual bool HoldsOnlyZeros(Direct3DSurface*) { return false; }

  // GDI: CreateSolidBrush(colour), FillRect, DeleteObject. False when no brush
  // could be made (nothing is filled then). colour is a COLORREF (0x00BBGGRR).
  virtual bool FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                                  uint32_t colour) = 0;
};

void InstallGraphicsDevice(GraphicsDevice* device);
GraphicsDevice& Device();

// The bindings.
GraphicsDevice* Direct3D9Device();    // Windows
GraphicsDevice* X11GraphicsDevice();  // Linux, in an X11 window of our client, or one handed over
GraphicsDevice* WaylandGraphicsDevice();  // Linux, on a Wayland compositor
GraphicsDevice* MemoryGraphicsDevice();   // headless
