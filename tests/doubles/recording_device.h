// A graphics device that passes every call on to another one (normally the
// memory device), writes each call down as one line of text, in order, and
// answers a chosen call with a failure instead of passing it on.
//
// Objects are written by name: the first texture is "tex1" and its level 0
// "tex1.0", the first staging surface "off1", the back buffer "backbuffer".
// LockedWriteMarks is not a Direct3D call and is passed on without a line.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "doubles/call_log.h"
#include "screen/device.h"

// Calls are written as "CreateTexture(5,3,1,0,21,1)", "Present", ...
struct RecordingDevice : GraphicsDevice, CallLog<HRESULT> {
  explicit RecordingDevice(GraphicsDevice* inner);

  // Fail(call, result, after): the call named `call` ("Present", "LockRect", ...) answers `result`
  // once, without reaching the inner device, after `after` more calls of that name have been passed
  // on; several Fail()s queue. A result that is a success (D3D_OK) lets its call through. Calls
  // that answer no HRESULT fail as they can: LoadDeviceLibrary, FindCreateFunction and
  // FillSolidRectangle answer false, Direct3DCreate9 null, GetAdapterModeCount 0 modes. The Release
  // calls cannot fail.

  // What the last calls carried.
  D3DPRESENT_PARAMETERS createParameters{};
  D3DPRESENT_PARAMETERS resetParameters{};
  WindowHandle focusWindow = nullptr;
  WindowRect presentSource{}, presentDestination{};
  D3DLOCKED_RECT lastLock{};         // what the last LockRect handed out
  std::vector<QuadVertex> vertices;  // of the last DrawPrimitiveUP

  // Objects and references handed out by calls that succeeded, less those released.
  int32_t liveObjects = 0;

  // When more than 0, every lock hands out a copy of the surface whose rows are
  // this many bytes longer, filled with 0xAA past each row, and copies the rows
  // back at the unlock: a device whose pitch is not the width × 4. Such a lock
  // has no write marks (LockedWriteMarks answers null). paddingWritten is set
  // when anything was written past a row.
  int32_t rowPadding = 0;
  bool paddingWritten = false;

  // The surface this device calls by that name; null when there is none.
  Direct3DSurface* SurfaceNamed(const std::string& name) const;

  bool LoadDeviceLibrary(const char* libraryName) override;
  bool FindCreateFunction(const char* entryName) override;
  Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) override;
  uint32_t GetAdapterModeCount(Direct3DObject* direct3d, uint32_t adapter,
                               D3DFORMAT format) override;
  HRESULT GetAdapterDisplayMode(Direct3DObject* direct3d, uint32_t adapter,
                                D3DDISPLAYMODE* mode) override;
  HRESULT GetDeviceCaps(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                        uint32_t* devCaps) override;
  HRESULT CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                       WindowHandle focus, uint32_t behaviourFlags,
                       D3DPRESENT_PARAMETERS* parameters, Direct3DDevice** device) override;
  void ReleaseDirect3D(Direct3DObject* direct3d) override;
  HRESULT TestCooperativeLevel(Direct3DDevice* device) override;
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                  const WindowRect* destination) override;
  HRESULT GetBackBuffer(Direct3DDevice* device, uint32_t swapChain, uint32_t index,
                        D3DBACKBUFFER_TYPE type, Direct3DSurface** surface) override;
  HRESULT BeginScene(Direct3DDevice* device) override;
  HRESULT EndScene(Direct3DDevice* device) override;
  HRESULT Clear(Direct3DDevice* device, uint32_t count, const D3DRECT* rects, uint32_t flags,
                D3DCOLOR colour, float z, uint32_t stencil) override;
  HRESULT SetRenderState(Direct3DDevice* device, D3DRENDERSTATETYPE state, uint32_t value) override;
  HRESULT SetFVF(Direct3DDevice* device, uint32_t vertexFormat) override;
  HRESULT SetTextureStageState(Direct3DDevice* device, uint32_t stage,
                               D3DTEXTURESTAGESTATETYPE type, uint32_t value) override;
  HRESULT SetSamplerState(Direct3DDevice* device, uint32_t sampler, D3DSAMPLERSTATETYPE type,
                          uint32_t value) override;
  HRESULT SetSoftwareVertexProcessing(Direct3DDevice* device, int32_t software) override;
  HRESULT CreateTexture(Direct3DDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                        uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        Direct3DTexture** texture) override;
  HRESULT CreateOffscreenPlainSurface(Direct3DDevice* device, uint32_t width, uint32_t height,
                                      D3DFORMAT format, D3DPOOL pool,
                                      Direct3DSurface** surface) override;
  HRESULT SetTexture(Direct3DDevice* device, uint32_t stage, Direct3DTexture* texture) override;
  HRESULT DrawPrimitiveUP(Direct3DDevice* device, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                          const void* data, uint32_t stride) override;
  void ReleaseDevice(Direct3DDevice* device) override;
  HRESULT GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                          Direct3DSurface** surface) override;
  void ReleaseTexture(Direct3DTexture* texture) override;
  HRESULT LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked, uint32_t flags) override;
  HRESULT UnlockRect(Direct3DSurface* surface) override;
  HRESULT GetDC(Direct3DSurface* surface, DeviceContextHandle* context) override;
  HRESULT ReleaseDC(Direct3DSurface* surface, DeviceContextHandle context) override;
  void ReleaseSurface(Direct3DSurface* surface) override;
  uint64_t* LockedWriteMarks(Direct3DSurface* surface) override;
  bool FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                          uint32_t colour) override;

 private:
  struct Named {
    std::string name;
    int32_t width, height;
    bool texture;  // else a surface
  };
  // A lock's padded copy of a surface.
  struct PaddedLock {
    uint8_t* bits;  // the inner lock's
    int32_t innerPitch, pitch, width, height;
    std::vector<uint8_t> copy;
  };

  GraphicsDevice* inner;
  std::map<const void*, Named> names;
  std::map<const void*, PaddedLock> paddedLocks;
  int32_t texturesMade = 0;
  int32_t surfacesMade = 0;

  void Record(std::string text) { calls.push_back(std::move(text)); }
  // True when the call is answered with *result instead of being passed on.
  bool Refused(const char* call, HRESULT* result);
  HRESULT Taken(HRESULT result);
  std::string NameOf(const void* object) const;
  void Name(const void* object, std::string name, int32_t width, int32_t height,
            bool texture = false);
  void PadLock(Direct3DSurface* surface, D3DLOCKED_RECT* locked);
  void UnpadLock(Direct3DSurface* surface);
};
