// The single windowed screen: a device presenting one back buffer into a child
// window of the host, the scene bracket, the blend-state cache, and the frame
// flip with its recovery from a lost device.
#include "screen/screen.h"

#include "runtime/clock.h"
#include "screen/device.h"
#include "screen/screen_internal.h"
#include "screen/sprites.h"
#include "window/host.h"
#include "window/messages.h"

namespace {
constexpr char kHiddenClassName[] = "MultimediaBase Class";
constexpr char kChildClassName[] = "STATIC";
constexpr char kWrappedProperty[] = "qz_dxsize";
constexpr int32_t kBlackStockBrush = -1;
constexpr int32_t kProgramIcon = 1;
constexpr uint32_t kLostWaitMilliseconds = 32;

struct ScreenState {
  Direct3DObject* direct3d;
  Direct3DDevice* device;
  Direct3DSurface* backBuffer;
  D3DPRESENT_PARAMETERS presentParameters;
  WindowHandle hostWindow;
  WindowHandle childWindow;
  WindowProcedure childPreviousProcedure;
  WindowProcedure hostPreviousProcedure;
  int32_t childX, childY;
  int32_t rightMargin, bottomMargin;
  int32_t autoFit;
  int32_t screenWidth, screenHeight;
  int32_t targetWidth, targetHeight;
  int32_t currentTarget;
  int32_t open;
  int32_t windowed;
  int32_t usable;
  int32_t inScene;
  int32_t clearToggle;
  int32_t blendStateCache[4];  // alpha-blend enable, source blend, destination blend, vertex format
  WindowHandle hiddenWindow;
};
ScreenState screen;

bool Failed(HRESULT result) {
  return result < 0;
}

int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void ForgetBlendStates() {
  for (int32_t& cached : screen.blendStateCache) cached = -1;
}

// The child keeps its position and takes the host's client size less the margins.
void FitChildToHost() {
  WindowRect client{};
  HostWindows().GetClientRectangle(screen.hostWindow, &client);
  int32_t width = WrappingSum(WrappingSum(client.right, -client.left), -screen.childX);
  int32_t height = WrappingSum(WrappingSum(client.bottom, -client.top), -screen.childY);
  HostWindows().SetWindowPosition(
      screen.childWindow, 0, 0, 0, WrappingSum(width, -screen.rightMargin),
      WrappingSum(height, -screen.bottomMargin), SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// Presenting again at once shows the last frame instead of a blank area.
intptr_t ChildWrapper(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (screen.open) {
    if (message == WM_PAINT) {
      HostWindows().ValidatePaint(window);
      if (screen.screenWidth != 0) FlipFrame();
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
  }
  return HostWindows().CallProcedure(screen.childPreviousProcedure, window, message, wParam,
                                     lParam);
}

intptr_t HostWrapper(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (screen.open && message == WM_SIZE) {
    if (screen.autoFit) FitChildToHost();
    if (screen.screenWidth != 0) FlipFrame();
  }
  return HostWindows().CallProcedure(screen.hostPreviousProcedure, window, message, wParam, lParam);
}

intptr_t HiddenWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
  switch (message) {
    case WM_PAINT:
      HostWindows().ValidatePaint(window);
      return 1;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_ACTIVATE:
      return 0;
    default:
      return HostWindows().DefaultProcedure(window, message, wParam, lParam);
  }
}

bool MakeHiddenWindow() {
  WindowClassSpec hiddenClass{kHiddenClassName, CS_DBLCLKS, HiddenWindowProcedure, kBlackStockBrush,
                              true};
  hiddenClass.icon = kProgramIcon;
  if (!HostWindows().RegisterWindowClass(hiddenClass)) return false;
  screen.hiddenWindow =
      HostWindows().CreateWindowOf(0, kHiddenClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr);
  return screen.hiddenWindow != nullptr;
}

// The adapter must offer at least one display mode with 15-, 16- or 32-bit RGB pixels.
bool AdapterHasUsableModes() {
  static constexpr D3DFORMAT kFormats[] = {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
  uint32_t sum = 0;
  for (D3DFORMAT format : kFormats) {
    sum += Device().GetAdapterModeCount(screen.direct3d, D3DADAPTER_DEFAULT, format);
  }
  return static_cast<int32_t>(sum) > 0;
}

void FillPresentParameters(const D3DDISPLAYMODE& mode, int32_t waitForRefresh) {
  D3DPRESENT_PARAMETERS& p = screen.presentParameters;
  p = D3DPRESENT_PARAMETERS{};
  p.BackBufferWidth = static_cast<uint32_t>(screen.screenWidth);
  p.BackBufferHeight = static_cast<uint32_t>(screen.screenHeight);
  p.BackBufferFormat = mode.Format;
  p.BackBufferCount = 1;
  p.MultiSampleType = D3DMULTISAMPLE_NONE;
  p.MultiSampleQuality = 0;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.hDeviceWindow = static_cast<decltype(p.hDeviceWindow)>(screen.childWindow);
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 0;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.FullScreen_RefreshRateInHz = 0;
  p.PresentationInterval = waitForRefresh ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// Steps that may fail the open once the child window exists.
bool CreateScreenDevice(int32_t waitForRefresh) {
  GraphicsDevice& d = Device();
  D3DDISPLAYMODE mode{};
  if (Failed(d.GetAdapterDisplayMode(screen.direct3d, D3DADAPTER_DEFAULT, &mode))) return false;
  FillPresentParameters(mode, waitForRefresh);
  uint32_t devCaps = 0;
  if (Failed(d.GetDeviceCaps(screen.direct3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &devCaps))) {
    return false;
  }
  uint32_t behaviour = D3DCREATE_FPU_PRESERVE | ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                                                     ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                     : D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  Direct3DDevice* device = nullptr;
  if (Failed(d.CreateDevice(screen.direct3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, screen.childWindow,
                            behaviour, &screen.presentParameters, &device))) {
    return false;
  }
  screen.device = device;
  return true;
}

// Nearest-texel sampling, and a textured primitive shows its texture unchanged.
void SendDefaultStates() {
  GraphicsDevice& d = Device();
  d.SetTextureStageState(screen.device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d.SetTextureStageState(screen.device, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d.SetSoftwareVertexProcessing(screen.device, 0);
  d.SetSamplerState(screen.device, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  d.SetSamplerState(screen.device, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d.SetRenderState(screen.device, D3DRS_MULTISAMPLEANTIALIAS, 0);
}

void FetchBackBuffer() {
  Direct3DSurface* backBuffer = nullptr;
  if (Failed(Device().GetBackBuffer(screen.device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer = nullptr;
  }
  screen.backBuffer = backBuffer;
}

void ReleaseBackBuffer() {
  if (screen.backBuffer) Device().ReleaseSurface(screen.backBuffer);
  screen.backBuffer = nullptr;
}

// Waits up to 32 ms for a lost device to come back; answers the last result.
HRESULT WaitForLostDevice() {
  GraphicsDevice& d = Device();
  uint32_t start = Clock().TickCount();
  HRESULT result;
  do {
    Clock().Pause(1);
    result = d.TestCooperativeLevel(screen.device);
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
  if (Failed(Device().Reset(screen.device, &screen.presentParameters))) return false;
  FetchBackBuffer();
  ForgetBlendStates();
  return true;
}

// True when the frame may be presented.
bool RecoverDevice() {
  HRESULT result = Device().TestCooperativeLevel(screen.device);
  if (result == D3DERR_DEVICELOST) result = WaitForLostDevice();
  if (result == D3DERR_DRIVERINTERNALERROR || result == D3DERR_DEVICELOST) return false;
  if (result == D3DERR_DEVICENOTRESET) return ResetDevice();
  return true;
}
}  // namespace

intptr_t InitScreenSystem() {
  if (SpriteTable* table = CurrentSpriteTable()) return reinterpret_cast<intptr_t>(table);
  if (!screen.hiddenWindow && !MakeHiddenWindow()) return 0;
  GraphicsDevice& d = Device();
  if (!d.LoadDeviceLibrary("d3d9.dll") || !d.FindCreateFunction("Direct3DCreate9")) return 0;
  screen.direct3d = d.Direct3DCreate9(D3D_SDK_VERSION);
  if (!screen.direct3d) return 0;
  if (!AdapterHasUsableModes()) {
    d.ReleaseDirect3D(screen.direct3d);
    screen.direct3d = nullptr;
    return 0;
  }
  return reinterpret_cast<intptr_t>(CreateSpriteTable());
}

int32_t OpenScreenInWindow(WindowHandle host, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t autoFit, int32_t rightMargin, int32_t bottomMargin,
                           int32_t waitForRefresh) {
  if (!CurrentSpriteTable()) return 0;
  CloseScreen();
  if (!host) {
    FreeAllSprites();
    return 0;
  }
  ForgetBlendStates();
  screen.currentTarget = -1;
  screen.childX = x;
  screen.childY = y;
  screen.rightMargin = rightMargin;
  screen.bottomMargin = bottomMargin;
  screen.autoFit = autoFit;
  screen.windowed = 1;
  screen.hostWindow = host;
  screen.screenWidth = screen.targetWidth = width;
  screen.screenHeight = screen.targetHeight = height;

  HostWindowSystem& windows = HostWindows();
  screen.childWindow = windows.CreateWindowOf(0, kChildClassName, "", WS_CHILD | WS_VISIBLE, x, y,
                                              width, height, host);
  if (!screen.childWindow) {
    FreeAllSprites();
    return 0;
  }
  if (autoFit) FitChildToHost();
  screen.childPreviousProcedure = windows.ReplaceProcedure(screen.childWindow, ChildWrapper);

  if (!CreateScreenDevice(waitForRefresh)) {
    FreeAllSprites();
    return 0;
  }
  FetchBackBuffer();
  Device().Clear(screen.device, 0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
  // A host is wrapped once, however often screens are opened in it.
  if (!windows.GetProperty(host, kWrappedProperty)) {
    screen.hostPreviousProcedure = windows.ReplaceProcedure(host, HostWrapper);
    windows.SetProperty(host, kWrappedProperty, 1);
  }
  SendDefaultStates();
  screen.open = 1;
  screen.usable = 1;
  return 1;
}

void ClearScreen(RgbColour colour) {
  if (!screen.device) return;
  screen.clearToggle = 1 - screen.clearToggle;
  D3DCOLOR value =
      (static_cast<uint32_t>(screen.clearToggle) << 24) | (SwapRedBlue(colour) & 0x00FFFFFFu);
  Device().Clear(screen.device, 0, nullptr, D3DCLEAR_TARGET, value, 0.0f, 0);
}

int32_t BeginSceneIfNeeded() {
  if (!screen.open) return 0;
  if (screen.inScene) return 1;
  if (!Failed(Device().BeginScene(screen.device))) screen.inScene = 1;
  return screen.inScene;
}

void EndSceneIfOpen() {
  if (!screen.inScene) return;
  screen.inScene = 0;
  Device().EndScene(screen.device);
}

void SetBlendStates(uint32_t alphaBlend, uint32_t sourceBlend, uint32_t destinationBlend,
                    uint32_t vertexFormat) {
  if (!screen.open) return;
  static constexpr D3DRENDERSTATETYPE kStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                                   D3DRS_DESTBLEND};
  const uint32_t values[] = {alphaBlend, sourceBlend, destinationBlend};
  for (int32_t i = 0; i < 3; ++i) {
    if (screen.blendStateCache[i] == static_cast<int32_t>(values[i])) continue;
    screen.blendStateCache[i] = static_cast<int32_t>(values[i]);
    Device().SetRenderState(screen.device, kStates[i], values[i]);
  }
  if (screen.blendStateCache[3] != static_cast<int32_t>(vertexFormat)) {
    screen.blendStateCache[3] = static_cast<int32_t>(vertexFormat);
    Device().SetFVF(screen.device, vertexFormat);
  }
}

int32_t FlipFrame() {
  if (!screen.open || !screen.usable) return 1;
  if (!RecoverDevice()) {
    screen.usable = 0;
    return 0;
  }
  EndSceneIfOpen();
  WindowRect source{0, 0, screen.screenWidth, screen.screenHeight};
  WindowRect destination{};
  HostWindows().GetClientRectangle(screen.childWindow, &destination);
  screen.usable = Device().Present(screen.device, &source, &destination) == D3D_OK ? 1 : 0;
  return 1;
}

void CloseScreen() {
  if (!screen.open) return;
  FreeAllSprites();
  if (screen.device) {
    EndSceneIfOpen();
    ReleaseBackBuffer();
    Device().ReleaseDevice(screen.device);
    screen.device = nullptr;
  }
  screen.screenWidth = screen.screenHeight = 0;
  screen.targetWidth = screen.targetHeight = 0;
  HostWindows().DestroyWindowOf(screen.childWindow);
  screen.windowed = 0;
  HostWindows().InvalidateWindow(screen.hostWindow);
  screen.childWindow = nullptr;
  screen.open = 0;
}

WindowHandle ScreenHostWindow() {
  return screen.hostWindow;
}

void EndScreenSystem() {
  CloseScreen();
  DestroySpriteTable();
  if (screen.direct3d) Device().ReleaseDirect3D(screen.direct3d);
  if (screen.hiddenWindow) {
    HostWindows().DestroyWindowOf(screen.hiddenWindow);
    HostWindows().UnregisterWindowClass(kHiddenClassName);
  }
  // A wrapped host stays wrapped and must still reach its own procedure.
  WindowProcedure hostPreviousProcedure = screen.hostPreviousProcedure;
  screen = ScreenState{};
  screen.hostPreviousProcedure = hostPreviousProcedure;
}

Direct3DDevice* ScreenDevice() {
  return screen.open ? screen.device : nullptr;
}
Direct3DSurface* ScreenBackBuffer() {
  return screen.open ? screen.backBuffer : nullptr;
}
int32_t ScreenTargetWidth() {
  return screen.targetWidth;
}
int32_t ScreenTargetHeight() {
  return screen.targetHeight;
}
