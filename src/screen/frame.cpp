// The frame: a device presenting one back buffer into a window, the scene
// bracket, the blend-state cache, and the frame flip with its recovery from a
// lost device.
#include "screen/frame.h"

#include "runtime/clock.h"
#include "screen/device.h"
#include "window/host.h"

namespace {
constexpr uint32_t kLostWaitMilliseconds = 32;

struct FrameState {
  Direct3DDevice* device;
  Direct3DSurface* backBuffer;
  D3DPRESENT_PARAMETERS presentParameters;
  WindowHandle window;    // presented into
  int32_t width, height;  // of the back buffer, and the area sprites are shown in
  int32_t open;
  int32_t usable;
  int32_t inScene;
  int32_t clearToggle;  // the alpha byte of the last clear, 0 before the first (see ClearScreen)
  int32_t blendStateCache[4];  // alpha-blend enable, source blend, destination blend, vertex format
};
FrameState frame;

void ForgetBlendStates() {
  for (int32_t& cached : frame.blendStateCache) cached = -1;
}

void FillPresentParameters(const D3DDISPLAYMODE& mode, int32_t waitForRefresh) {
  D3DPRESENT_PARAMETERS& p = frame.presentParameters;
  p = D3DPRESENT_PARAMETERS{};
  p.BackBufferWidth = static_cast<uint32_t>(frame.width);
  p.BackBufferHeight = static_cast<uint32_t>(frame.height);
  p.BackBufferFormat = mode.Format;
  p.BackBufferCount = 1;
  p.MultiSampleType = D3DMULTISAMPLE_NONE;
  p.MultiSampleQuality = 0;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.hDeviceWindow = static_cast<decltype(p.hDeviceWindow)>(frame.window);
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 0;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.FullScreen_RefreshRateInHz = 0;
  p.PresentationInterval = waitForRefresh ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
}

bool CreateDevice(Direct3DObject* direct3d, int32_t waitForRefresh) {
  GraphicsDevice& d = Device();
  D3DDISPLAYMODE mode{};
  if (Failed(d.GetAdapterDisplayMode(direct3d, D3DADAPTER_DEFAULT, &mode))) return false;
  FillPresentParameters(mode, waitForRefresh);
  uint32_t devCaps = 0;
  if (Failed(d.GetDeviceCaps(direct3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &devCaps))) {
    return false;
  }
  uint32_t behaviour = D3DCREATE_FPU_PRESERVE | ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                                                     ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                     : D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  Direct3DDevice* device = nullptr;
  if (Failed(d.CreateDevice(direct3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, frame.window, behaviour,
                            &frame.presentParameters, &device))) {
    return false;
  }
  frame.device = device;
  return true;
}

// Nearest-texel sampling, and a textured primitive shows its texture unchanged.
void SendDefaultStates() {
  GraphicsDevice& d = Device();
  d.SetTextureStageState(frame.device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d.SetTextureStageState(frame.device, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d.SetSoftwareVertexProcessing(frame.device, 0);
  d.SetSamplerState(frame.device, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  d.SetSamplerState(frame.device, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d.SetRenderState(frame.device, D3DRS_MULTISAMPLEANTIALIAS, 0);
}

void FetchBackBuffer() {
  Direct3DSurface* backBuffer = nullptr;
  if (Failed(Device().GetBackBuffer(frame.device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer = nullptr;
  }
  frame.backBuffer = backBuffer;
}

void ReleaseBackBuffer() {
  if (frame.backBuffer) Device().ReleaseSurface(frame.backBuffer);
  frame.backBuffer = nullptr;
}

// Waits up to 32 ms for a lost device to come back; answers the last result.
HRESULT WaitForLostDevice() {
  GraphicsDevice& d = Device();
  uint32_t start = Clock().TickCount();
  HRESULT result;
  do {
    Clock().Pause(1);
    result = d.TestCooperativeLevel(frame.device);
    if (result == D3DERR_DRIVERINTERNALERROR || result == D3D_OK ||
        result == D3DERR_DEVICENOTRESET) {
      break;
    }
  } while (Clock().TickCount() - start < kLostWaitMilliseconds);
  return result;
}

// Sprite textures live in the managed pool and survive the reset as they are.
bool ResetDevice() {
  // Direct3D refuses a reset while the back buffer is still referenced.
  ReleaseBackBuffer();
  if (Failed(Device().Reset(frame.device, &frame.presentParameters))) return false;
  FetchBackBuffer();
  ForgetBlendStates();
  return true;
}

// True when the frame may be presented.
bool RecoverDevice() {
  HRESULT result = Device().TestCooperativeLevel(frame.device);
  if (result == D3DERR_DEVICELOST) result = WaitForLostDevice();
  if (result == D3DERR_DRIVERINTERNALERROR || result == D3DERR_DEVICELOST) return false;
  if (result == D3DERR_DEVICENOTRESET) return ResetDevice();
  return true;
}
}  // namespace

void PrepareFrame(int32_t width, int32_t height) {
  ForgetBlendStates();
  frame.width = width;
  frame.height = height;
}

bool CreateFrameDevice(Direct3DObject* direct3d, WindowHandle window, int32_t waitForRefresh) {
  frame.window = window;
  if (!CreateDevice(direct3d, waitForRefresh)) return false;
  FetchBackBuffer();
  Device().Clear(frame.device, 0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
  return true;
}

void StartFrames() {
  SendDefaultStates();
  frame.open = 1;
  frame.usable = 1;
}

bool FramesStarted() {
  return frame.open != 0;
}

void ReleaseFrameDevice() {
  if (frame.device) {
    EndSceneIfOpen();
    ReleaseBackBuffer();
    Device().ReleaseDevice(frame.device);
    frame.device = nullptr;
  }
  frame.width = frame.height = 0;
}

void StopFrames() {
  frame.window = nullptr;
  frame.open = 0;
}

void ResetFrame() {
  frame = FrameState{};
}

// The clear's alpha byte alternates between 1 and 0 from call to call, as the
// runtime's always has. The desktop formats of the back buffer keep no alpha,
// so nothing on the screen depends on it; it stays because the value is part of
// the Clear call the logic makes.
void ClearScreen(RgbColour colour) {
  if (!frame.device) return;
  frame.clearToggle = 1 - frame.clearToggle;
  D3DCOLOR value =
      (static_cast<uint32_t>(frame.clearToggle) << 24) | (SwapRedBlue(colour) & 0x00FFFFFFu);
  Device().Clear(frame.device, 0, nullptr, D3DCLEAR_TARGET, value, 0.0f, 0);
}

int32_t BeginSceneIfNeeded() {
  if (!frame.open) return 0;
  if (frame.inScene) return 1;
  if (!Failed(Device().BeginScene(frame.device))) frame.inScene = 1;
  return frame.inScene;
}

void EndSceneIfOpen() {
  if (!frame.inScene) return;
  frame.inScene = 0;
  Device().EndScene(frame.device);
}

void SetBlendStates(uint32_t alphaBlend, uint32_t sourceBlend, uint32_t destinationBlend,
                    uint32_t vertexFormat) {
  if (!frame.open) return;
  static constexpr D3DRENDERSTATETYPE kStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                                   D3DRS_DESTBLEND};
  const uint32_t values[] = {alphaBlend, sourceBlend, destinationBlend};
  for (int32_t i = 0; i < 3; ++i) {
    if (frame.blendStateCache[i] == static_cast<int32_t>(values[i])) continue;
    frame.blendStateCache[i] = static_cast<int32_t>(values[i]);
    Device().SetRenderState(frame.device, kStates[i], values[i]);
  }
  if (frame.blendStateCache[3] != static_cast<int32_t>(vertexFormat)) {
    frame.blendStateCache[3] = static_cast<int32_t>(vertexFormat);
    Device().SetFVF(frame.device, vertexFormat);
  }
}

int32_t FlipFrame() {
  if (!frame.open || !frame.usable) return 1;
  if (!RecoverDevice()) {
    frame.usable = 0;
    return 0;
  }
  EndSceneIfOpen();
  WindowRect source{0, 0, frame.width, frame.height};
  WindowRect destination{};
  HostWindows().GetClientRectangle(frame.window, &destination);
  frame.usable = Device().Present(frame.device, &source, &destination) == D3D_OK ? 1 : 0;
  return 1;
}

Direct3DDevice* ScreenDevice() {
  return frame.open ? frame.device : nullptr;
}
Direct3DSurface* ScreenBackBuffer() {
  return frame.open ? frame.backBuffer : nullptr;
}
int32_t ScreenTargetWidth() {
  return frame.width;
}
int32_t ScreenTargetHeight() {
  return frame.height;
}
