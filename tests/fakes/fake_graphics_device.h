// A graphics device that records every call as text, in order, and answers
// with scripted results. Surfaces hold real memory (rows padded past width × 4)
// so that the logic's copies and fills can be looked at.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "screen/device.h"

// Surface with real memory. pixels holds height rows of pitch bytes, and locked follows LockRect
// and UnlockRect. FakeSurface{} value-initialises it, so locked starts false.
struct FakeSurface {
  std::string name;
  int32_t width, height, pitch;
  std::vector<uint8_t> pixels;
  bool locked;
};

// Texture with one surface, whose name is the texture's name with ".0" appended.
struct FakeTexture {
  std::string name;
  FakeSurface level0;
};

// One vertex of the sprite quad as the device receives it.
struct FakeVertex {
  // DrawPrimitiveUP copies caller bytes straight into this layout, so its field order and sizes
  // must match the vertices the code under test sends.
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

// GraphicsDevice whose state is public, so a test can script it before a run and inspect it
// afterwards.
struct FakeGraphicsDevice : GraphicsDevice {
  // One text line per device call, in call order. TakeCalls empties it.
  std::vector<std::string> calls;
  // The next results of a call by its method name ("Present", "LockRect", ...);
  // a call with nothing queued succeeds.
  std::map<std::string, std::deque<HRESULT>> results;
  // Outcomes of the loading steps: false makes LoadDeviceLibrary or FindCreateFunction fail, and
  // objectCreated false makes Direct3DCreate9 return null.
  bool libraryLoads = true;
  bool entryFound = true;
  bool objectCreated = true;
  // Mode count per format, read by GetAdapterModeCount. Formats absent here report 0.
  std::map<uint32_t, uint32_t> modeCounts{{D3DFMT_X8R8G8B8, 3}};
  // Written out by GetAdapterDisplayMode when it succeeds.
  D3DDISPLAYMODE displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
  // Capability bits written by GetDeviceCaps when it succeeds.
  uint32_t devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  // When false, FillSolidRectangle returns false without writing pixels.
  bool fillBrushMade = true;

  // What the last calls carried.
  D3DPRESENT_PARAMETERS createParameters{};
  // Parameters of the last Reset, stored even when it fails.
  D3DPRESENT_PARAMETERS resetParameters{};
  WindowHandle focusWindow = nullptr;
  WindowRect presentSource{}, presentDestination{};
  // Vertices of the last DrawPrimitiveUP, replaced on each call.
  std::vector<FakeVertex> vertices;

  // Deques keep element addresses stable on push_back, which surface and texture handles and
  // SurfaceNamed results rely on.
  std::deque<FakeSurface> surfaces;  // back buffers and staging surfaces
  std::deque<FakeTexture> textures;
  // Each creation and each GetBackBuffer or GetSurfaceLevel success adds one, and each Release
  // call subtracts one.
  int32_t liveObjects = 0;  // made and not yet released

  // Results queue per method name and are used in the order added. Each matching call takes one.
  void Queue(const std::string& call, HRESULT result) { results[call].push_back(result); }
  std::vector<std::string> TakeCalls();
  // Calls whose text starts with prefix, in order.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  FakeSurface* SurfaceNamed(const std::string& name);

  bool LoadDeviceLibrary(const char* libraryName) override;
  bool FindCreateFunction(const char* entryName) override;
  Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) override;
  uint32_t GetAdapterModeCount(Direct3DObject* direct3d, uint32_t adapter,
                               D3DFORMAT format) override;
  HRESULT GetAdapterDisplayMode(Direct3DObject* direct3d, uint32_t adapter,
                                D3DDISPLAYMODE* mode) override;
  HRESULT GetDeviceCaps(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                        uint32_t* caps) override;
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
  bool FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                          uint32_t colour) override;

 private:
  // Next scripted result for a method name, or D3D_OK when none is queued.
  HRESULT Answer(const std::string& call);
  void Record(std::string text) { calls.push_back(std::move(text)); }
  FakeSurface* MakeSurface(const std::string& name, int32_t width, int32_t height);
  // Running counts that number texture and offscreen names from 1. They never go back down.
  int32_t textureCount = 0;
  int32_t offscreenCount = 0;
};
