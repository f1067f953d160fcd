// The base of the bindings that keep their pictures in the memory device and
// only show them their own way (an X11 window, a Wayland surface): every
// call goes to the memory device unless the binding overrides it. What all of
// them do alike is here too: the device places vertices itself, the back buffer
// is kept in 32-bit pixels, and the binding hears when the device is freed.
#pragma once

#include "screen/device.h"
#include "screen/memory/memory_device.h"

// Each method passes its arguments to the memory binding unchanged and returns its result. The
// exceptions are GetDeviceCaps and the two releases that call ForgetDevice. A binding overrides
// only what it shows or answers differently.
struct MemoryBackedDevice : GraphicsDevice {
  // The one memory binding, the same object on every call, so all bindings built on this share its
  // single open device and its counters.
  static GraphicsDevice& Memory() { return *MemoryGraphicsDevice(); }

  bool LoadDeviceLibrary(const char* name) override { return Memory().LoadDeviceLibrary(name); }
  bool FindCreateFunction(const char* name) override { return Memory().FindCreateFunction(name); }
  Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) override {
    return Memory().Direct3DCreate9(sdkVersion);
  }
  uint32_t GetAdapterModeCount(Direct3DObject* d, uint32_t adapter, D3DFORMAT format) override {
    return Memory().GetAdapterModeCount(d, adapter, format);
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject* d, uint32_t adapter,
                                D3DDISPLAYMODE* mode) override {
    return Memory().GetAdapterDisplayMode(d, adapter, mode);
  }
  // Vertices are placed by the device itself.
  HRESULT GetDeviceCaps(Direct3DObject*, uint32_t, D3DDEVTYPE, uint32_t* devCaps) override {
    *devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    return D3D_OK;
  }
  // Passed on as given. The memory binding refuses any back buffer format other than X8R8G8B8 or
  // A8R8G8B8 with D3DERR_NOTAVAILABLE, so a binding whose display uses another format goes through
  // CreateDeviceInMemory.
  HRESULT CreateDevice(Direct3DObject* d, uint32_t adapter, D3DDEVTYPE type, WindowHandle focus,
                       uint32_t flags, D3DPRESENT_PARAMETERS* p, Direct3DDevice** device) override {
    return Memory().CreateDevice(d, adapter, type, focus, flags, p, device);
  }
  // The memory device with its back buffer in 32-bit pixels whatever the
  // display's format: the display's is met when the pixels are shown.
  static HRESULT CreateDeviceInMemory(Direct3DObject* d, uint32_t adapter, D3DDEVTYPE type,
                                      WindowHandle focus, uint32_t flags,
                                      const D3DPRESENT_PARAMETERS* p, Direct3DDevice** device) {
    // A copy, so the caller's parameters keep the display's format for whatever later shows the
    // pixels; p must not be null.
    D3DPRESENT_PARAMETERS inMemory = *p;
    inMemory.BackBufferFormat = D3DFMT_X8R8G8B8;
    return Memory().CreateDevice(d, adapter, type, focus, flags, &inMemory, device);
  }
  void ReleaseDirect3D(Direct3DObject* d) override { Memory().ReleaseDirect3D(d); }

  HRESULT TestCooperativeLevel(Direct3DDevice* device) override {
    return Memory().TestCooperativeLevel(device);
  }
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* p) override {
    return Memory().Reset(device, p);
  }
  HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                  const WindowRect* destination) override {
    return Memory().Present(device, source, destination);
  }
  HRESULT GetBackBuffer(Direct3DDevice* device, uint32_t swapChain, uint32_t index,
                        D3DBACKBUFFER_TYPE type, Direct3DSurface** surface) override {
    return Memory().GetBackBuffer(device, swapChain, index, type, surface);
  }
  HRESULT BeginScene(Direct3DDevice* device) override { return Memory().BeginScene(device); }
  HRESULT EndScene(Direct3DDevice* device) override { return Memory().EndScene(device); }
  HRESULT Clear(Direct3DDevice* device, uint32_t count, const D3DRECT* rects, uint32_t flags,
                D3DCOLOR colour, float z, uint32_t stencil) override {
    return Memory().Clear(device, count, rects, flags, colour, z, stencil);
  }
  HRESULT SetRenderState(Direct3DDevice* device, D3DRENDERSTATETYPE type, uint32_t value) override {
    return Memory().SetRenderState(device, type, value);
  }
  HRESULT SetFVF(Direct3DDevice* device, uint32_t vertexFormat) override {
    return Memory().SetFVF(device, vertexFormat);
  }
  HRESULT SetTextureStageState(Direct3DDevice* device, uint32_t stage,
                               D3DTEXTURESTAGESTATETYPE type, uint32_t value) override {
    return Memory().SetTextureStageState(device, stage, type, value);
  }
  HRESULT SetSamplerState(Direct3DDevice* device, uint32_t sampler, D3DSAMPLERSTATETYPE type,
                          uint32_t value) override {
    return Memory().SetSamplerState(device, sampler, type, value);
  }
  HRESULT SetSoftwareVertexProcessing(Direct3DDevice* device, int32_t software) override {
    return Memory().SetSoftwareVertexProcessing(device, software);
  }
  HRESULT CreateTexture(Direct3DDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                        uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        Direct3DTexture** texture) override {
    return Memory().CreateTexture(device, width, height, levels, usage, format, pool, texture);
  }
  HRESULT CreateOffscreenPlainSurface(Direct3DDevice* device, uint32_t width, uint32_t height,
                                      D3DFORMAT format, D3DPOOL pool,
                                      Direct3DSurface** surface) override {
    return Memory().CreateOffscreenPlainSurface(device, width, height, format, pool, surface);
  }
  HRESULT SetTexture(Direct3DDevice* device, uint32_t stage, Direct3DTexture* texture) override {
    return Memory().SetTexture(device, stage, texture);
  }
  HRESULT DrawPrimitiveUP(Direct3DDevice* device, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                          const void* vertices, uint32_t stride) override {
    return Memory().DrawPrimitiveUP(device, type, primitiveCount, vertices, stride);
  }
  // The memory device frees its device with the last reference, from either
  // release; the binding then forgets what it showed it in.
  void ReleaseDevice(Direct3DDevice* device) override {
    Memory().ReleaseDevice(device);
    // MemoryBackBuffer returns null exactly when the memory binding has no open device, which is
    // once the last reference has gone. While the device lives, this call also writes out any
    // pending full clear. The null arguments are allowed, as each size it reports is optional.
    if (!MemoryBackBuffer(nullptr, nullptr, nullptr)) ForgetDevice();
  }
  // Called after every release that leaves no open device, so it may run more than once. It also
  // runs when no device was ever made, such as when an offscreen surface is released with none
  // open; overrides must allow that.
  virtual void ForgetDevice() {}

  HRESULT GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                          Direct3DSurface** surface) override {
    return Memory().GetSurfaceLevel(texture, level, surface);
  }
  void ReleaseTexture(Direct3DTexture* texture) override { Memory().ReleaseTexture(texture); }

  HRESULT LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked, uint32_t flags) override {
    return Memory().LockRect(surface, locked, flags);
  }
  HRESULT UnlockRect(Direct3DSurface* surface) override { return Memory().UnlockRect(surface); }
  HRESULT GetDC(Direct3DSurface* surface, DeviceContextHandle* context) override {
    return Memory().GetDC(surface, context);
  }
  HRESULT ReleaseDC(Direct3DSurface* surface, DeviceContextHandle context) override {
    return Memory().ReleaseDC(surface, context);
  }
  // The back buffer's surface holds a reference on its device, so releasing it can free the device
  // as ReleaseDevice can. Texture and plain surfaces never free it, yet reach ForgetDevice here
  // too when no device is open.
  void ReleaseSurface(Direct3DSurface* surface) override {
    Memory().ReleaseSurface(surface);
    if (!MemoryBackBuffer(nullptr, nullptr, nullptr)) ForgetDevice();
  }
  // Non-null only for a texture's surface locked for writing. Taking the marks makes the caller
  // answer for them, and UnlockRect then no longer marks the whole texture written.
  uint64_t* LockedWriteMarks(Direct3DSurface* surface) override {
    return Memory().LockedWriteMarks(surface);
  }
  bool HoldsOnlyZeros(Direct3DSurface* surface) override {
    return Memory().HoldsOnlyZeros(surface);
  }
  // The context must be one handed out by GetDC on the memory binding. The fill is written at once
  // but counted as written only when ReleaseDC is called.
  bool FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                          uint32_t colour) override {
    return Memory().FillSolidRectangle(context, rect, colour);
  }
};
