// The screen system: the hidden window and the Direct3D object at start, a
// screen opened as a child window of the host with the frame presenting into
// it, the failures on the way, and everything released again at the end.
#include "screen/screen.h"

#include "screen/device.h"
#include "screen/frame.h"
#include "screen/sprites.h"
#include "window/host.h"
#include "window/messages.h"

namespace {
// The class of the hidden base window, a never-visible 1 x 1 popup made at start.
// Other programs can find windows by class name, so the name is part of what
// the program shows the system and stays exactly as the runtime has it.
constexpr char kHiddenClassName[] = "MultimediaBase Class";
constexpr char kChildClassName[] = "STATIC";
// Set to 1 on a host window once its procedure is wrapped, so that a second
// screen opened in the same window does not wrap it again. Like the class name,
// a property other programs can read: the runtime's own name, kept exactly.
constexpr char kWrappedProperty[] = "qz_dxsize";
// A class background below 0 asks the host seam for GetStockObject(BLACK_BRUSH);
// 0 and above are system colour indices plus one, as RegisterClassExA reads them.
constexpr int32_t kBlackStockBrush = -1;
constexpr int32_t kProgramIcon = 1;

struct ScreenState {
  Direct3DObject* direct3d;
  WindowHandle hiddenWindow;
  WindowHandle hostWindow;
  WindowHandle childWindow;
  WindowProcedure childPreviousProcedure;
  WindowProcedure hostPreviousProcedure;
  int32_t childX, childY;
  int32_t rightMargin, bottomMargin;
  int32_t autoFit;
};
ScreenState screen;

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
  if (FramesStarted()) {
    if (message == WM_PAINT) {
      HostWindows().ValidatePaint(window);
      if (ScreenTargetWidth() != 0) FlipFrame();
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
  }
  return HostWindows().CallProcedure(screen.childPreviousProcedure, window, message, wParam,
                                     lParam);
}

intptr_t HostWrapper(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (FramesStarted() && message == WM_SIZE) {
    if (screen.autoFit) FitChildToHost();
    if (ScreenTargetWidth() != 0) FlipFrame();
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

// A screen that cannot be opened leaves no sprite behind.
int32_t FailOpen() {
  FreeAllSprites();
  return 0;
}

enum class Ending { OpenScreen, WholeSystem };

// The one release order, for closing a screen and for ending the system. Each
// object goes before what it was made from or draws into: the sprites' textures,
// the device, its child window; at the end also the sprite table, the Direct3D
// object and the hidden window.
void Release(Ending ending) {
  if (FramesStarted()) {
    FreeAllSprites();
    ReleaseFrameDevice();
    HostWindows().DestroyWindowOf(screen.childWindow);
    HostWindows().InvalidateWindow(screen.hostWindow);
    screen.childWindow = nullptr;
    StopFrames();
  }
  if (ending == Ending::OpenScreen) return;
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
  ResetFrame();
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
  if (!host) return FailOpen();
  PrepareFrame(width, height);
  screen.childX = x;
  screen.childY = y;
  screen.rightMargin = rightMargin;
  screen.bottomMargin = bottomMargin;
  screen.autoFit = autoFit;
  screen.hostWindow = host;

  HostWindowSystem& windows = HostWindows();
  screen.childWindow = windows.CreateWindowOf(0, kChildClassName, "", WS_CHILD | WS_VISIBLE, x, y,
                                              width, height, host);
  if (!screen.childWindow) return FailOpen();
  if (autoFit) FitChildToHost();
  screen.childPreviousProcedure = windows.ReplaceProcedure(screen.childWindow, ChildWrapper);

  if (!CreateFrameDevice(screen.direct3d, screen.childWindow, waitForRefresh)) return FailOpen();
  // A host is wrapped once, however often screens are opened in it.
  if (!windows.GetProperty(host, kWrappedProperty)) {
    screen.hostPreviousProcedure = windows.ReplaceProcedure(host, HostWrapper);
    windows.SetProperty(host, kWrappedProperty, 1);
  }
  StartFrames();
  return 1;
}

void CloseScreen() {
  Release(Ending::OpenScreen);
}

WindowHandle ScreenHostWindow() {
  return screen.hostWindow;
}

void EndScreenSystem() {
  Release(Ending::WholeSystem);
}
