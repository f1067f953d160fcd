// Forwarding layers over the memory graphics device and window system that
// refuse the calls the fault tests name and pass every other call through.
#include "fault_bindings.h"

#include <gtest/gtest.h>

#include "keyboard/memory/escape_from_sample.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "runtime/memory/virtual_clock.h"
#include "screen/device.h"
#include "screen/memory/memory_device.h"
#include "window/host.h"
#include "window/memory/memory_host.h"

// Shared with the fault tests: they set graphicsFaults and windowFaults after
// InstallFaultyHeadlessBindings and read passedCalls afterwards; that install resets all three.
GraphicsFaults graphicsFaults;
WindowFaults windowFaults;
PassedCalls passedCalls;

namespace {
// Frames count from 1: before the first scripted keyboard read it is frame 1, after two reads
// frame 3.
int32_t CurrentFrame() {
  return ScriptedKeyboardReads() + 1;
}

FrameCalls& CallsOfThisFrame() {
  // Grows frames up to the current one, e.g. a first counted call in frame 3 with one entry
  // resizes to three, leaving frame 2 with zero counts.
  const size_t index = static_cast<size_t>(CurrentFrame() - 1);
  if (passedCalls.frames.size() <= index) passedCalls.frames.resize(index + 1);
  return passedCalls.frames[index];
}

// lostFromFrame 0 means never lost and lostFrames 0 means lost for good; with lostFromFrame 4 and
// lostFrames 2, frames 4 and 5 are lost and frame 6 is not.
bool IsLost() {
  const GraphicsFaults& f = graphicsFaults;
  const int32_t frame = CurrentFrame();
  return f.lostFromFrame != 0 && frame >= f.lostFromFrame &&
         (f.lostFrames == 0 || frame < f.lostFromFrame + f.lostFrames);
}

// Counts a reference that a successful call hands out.
HRESULT Taken(HRESULT result) {
  // An HRESULT of 0 or more is success, so only calls that succeeded add a reference; the Release
  // methods below each take one away, and a balanced run ends at 0.
  if (result >= 0) ++passedCalls.deviceReferences;
  return result;
}
// Forwards every graphics call to the memory device, refusing where graphicsFaults says, and
// counts references, presents, draws and locks in passedCalls.
struct FaultyGraphicsDevice final : GraphicsDevice {
  // Looked up at each call: the memory binding may be built after this layer.
  static GraphicsDevice& Inner() { return *MemoryGraphicsDevice(); }

  bool LoadDeviceLibrary(const char* name) override {
    // With the fault set, the short-circuit keeps the inner library from being asked at all.
    return !graphicsFaults.noLibrary && Inner().LoadDeviceLibrary(name);
  }
  bool FindCreateFunction(const char* name) override {
    return !graphicsFaults.noEntry && Inner().FindCreateFunction(name);
  }
  Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) override {
    // A refused object is never made, so there is nothing to count or release.
    if (graphicsFaults.noObject) return nullptr;
    Direct3DObject* made = Inner().Direct3DCreate9(sdkVersion);
    if (made) ++passedCalls.deviceReferences;
    return made;
  }
  uint32_t GetAdapterModeCount(Direct3DObject* o, uint32_t adapter, D3DFORMAT format) override {
    // Reports no display modes when noDisplayMode is set.
    return graphicsFaults.noDisplayMode ? 0 : Inner().GetAdapterModeCount(o, adapter, format);
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject* o, uint32_t adapter, D3DDISPLAYMODE* m) override {
    return Inner().GetAdapterDisplayMode(o, adapter, m);
  }
  HRESULT GetDeviceCaps(Direct3DObject* o, uint32_t adapter, D3DDEVTYPE type,
                        uint32_t* caps) override {
    return Inner().GetDeviceCaps(o, adapter, type, caps);
  }
  HRESULT CreateDevice(Direct3DObject* o, uint32_t adapter, D3DDEVTYPE type, WindowHandle focus,
                       uint32_t flags, D3DPRESENT_PARAMETERS* p, Direct3DDevice** out) override {
    // A created device adds one reference, which ReleaseDevice removes.
    return Taken(Inner().CreateDevice(o, adapter, type, focus, flags, p, out));
  }
  void ReleaseDirect3D(Direct3DObject* o) override {
    // Balances the reference added when the object was handed out.
    --passedCalls.deviceReferences;
    Inner().ReleaseDirect3D(o);
  }
  HRESULT TestCooperativeLevel(Direct3DDevice* v) override {
    // While lost, the inner device is not asked and the answer the test chose is returned.
    return IsLost() ? graphicsFaults.lostAnswer : Inner().TestCooperativeLevel(v);
  }
  HRESULT Reset(Direct3DDevice* v, D3DPRESENT_PARAMETERS* p) override {
    // A refused reset answers D3DERR_DEVICELOST and the inner device is not reset.
    return graphicsFaults.refuseReset ? D3DERR_DEVICELOST : Inner().Reset(v, p);
  }
  HRESULT Present(Direct3DDevice* v, const WindowRect* s, const WindowRect* t) override {
    HRESULT result = Inner().Present(v, s, t);
    // Failed presents are counted nowhere and store no picture.
    if (result < 0) return result;
    ++passedCalls.presents;
    ++CallsOfThisFrame().presents;
    int32_t height = 0, pitch = 0;
    const uint8_t* picture = MemoryPresentedPicture(nullptr, &height, &pitch);
    // Height times pitch bytes of the presented picture are appended per present, e.g. 480 rows of
    // pitch 2560 give 1228800 bytes.
    passedCalls.pictures.emplace_back(picture, picture + static_cast<size_t>(height) * pitch);
    return result;
  }
  HRESULT GetBackBuffer(Direct3DDevice* v, uint32_t chain, uint32_t index, D3DBACKBUFFER_TYPE type,
                        Direct3DSurface** out) override {
    // Each back buffer handed out adds a reference, which ReleaseSurface removes.
    return Taken(Inner().GetBackBuffer(v, chain, index, type, out));
  }
  HRESULT BeginScene(Direct3DDevice* v) override {
    // Fails only on that exact frame, and the inner device is not asked to begin a scene.
    if (CurrentFrame() == graphicsFaults.beginSceneFailsOnFrame) return D3DERR_INVALIDCALL;
    return Inner().BeginScene(v);
  }
  HRESULT EndScene(Direct3DDevice* v) override { return Inner().EndScene(v); }
  HRESULT Clear(Direct3DDevice* v, uint32_t count, const D3DRECT* rects, uint32_t flags,
                D3DCOLOR colour, float z, uint32_t stencil) override {
    return Inner().Clear(v, count, rects, flags, colour, z, stencil);
  }
  HRESULT SetRenderState(Direct3DDevice* v, D3DRENDERSTATETYPE s, uint32_t value) override {
    return Inner().SetRenderState(v, s, value);
  }
  HRESULT SetFVF(Direct3DDevice* v, uint32_t format) override { return Inner().SetFVF(v, format); }
  HRESULT SetTextureStageState(Direct3DDevice* v, uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                               uint32_t value) override {
    return Inner().SetTextureStageState(v, stage, type, value);
  }
  HRESULT SetSamplerState(Direct3DDevice* v, uint32_t sampler, D3DSAMPLERSTATETYPE type,
                          uint32_t value) override {
    return Inner().SetSamplerState(v, sampler, type, value);
  }
  HRESULT SetSoftwareVertexProcessing(Direct3DDevice* v, int32_t software) override {
    return Inner().SetSoftwareVertexProcessing(v, software);
  }
  HRESULT CreateTexture(Direct3DDevice* v, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                        D3DFORMAT format, D3DPOOL pool, Direct3DTexture** out) override {
    // A successful texture creation counts one reference, which ReleaseTexture removes.
    return Taken(Inner().CreateTexture(v, w, h, levels, usage, format, pool, out));
  }
  HRESULT CreateOffscreenPlainSurface(Direct3DDevice* v, uint32_t w, uint32_t h, D3DFORMAT format,
                                      D3DPOOL pool, Direct3DSurface** out) override {
    return Taken(Inner().CreateOffscreenPlainSurface(v, w, h, format, pool, out));
  }
  HRESULT SetTexture(Direct3DDevice* v, uint32_t stage, Direct3DTexture* t) override {
    return Inner().SetTexture(v, stage, t);
  }
  HRESULT DrawPrimitiveUP(Direct3DDevice* v, D3DPRIMITIVETYPE type, uint32_t count,
                          const void* vertices, uint32_t stride) override {
    // Counted before forwarding, so failed draws count too.
    ++CallsOfThisFrame().draws;
    return Inner().DrawPrimitiveUP(v, type, count, vertices, stride);
  }
  void ReleaseDevice(Direct3DDevice* v) override {
    --passedCalls.deviceReferences;
    Inner().ReleaseDevice(v);
  }
  HRESULT GetSurfaceLevel(Direct3DTexture* t, uint32_t level, Direct3DSurface** out) override {
    return Taken(Inner().GetSurfaceLevel(t, level, out));
  }
  void ReleaseTexture(Direct3DTexture* t) override {
    --passedCalls.deviceReferences;
    Inner().ReleaseTexture(t);
  }
  HRESULT LockRect(Direct3DSurface* s, D3DLOCKED_RECT* locked, uint32_t flags) override {
    // Fails only on the named frame, without locking; only successful locks are counted for the
    // frame.
    if (CurrentFrame() == graphicsFaults.lockRectFailsOnFrame) return D3DERR_INVALIDCALL;
    HRESULT result = Inner().LockRect(s, locked, flags);
    if (result >= 0) ++CallsOfThisFrame().locks;
    return result;
  }
  HRESULT UnlockRect(Direct3DSurface* s) override { return Inner().UnlockRect(s); }
  HRESULT GetDC(Direct3DSurface* s, DeviceContextHandle* out) override {
    return Inner().GetDC(s, out);
  }
  HRESULT ReleaseDC(Direct3DSurface* s, DeviceContextHandle c) override {
    return Inner().ReleaseDC(s, c);
  }
  void ReleaseSurface(Direct3DSurface* s) override {
    --passedCalls.deviceReferences;
    Inner().ReleaseSurface(s);
  }
  bool FillSolidRectangle(DeviceContextHandle c, const WindowRect& r, uint32_t colour) override {
    return Inner().FillSolidRectangle(c, r, colour);
  }
};

// Forwards every window call to the memory window system. Only class registration and window
// creation can be refused, and each created window is recorded so the leak check can ask whether
// it was closed.
struct FaultyHostWindows final : HostWindowSystem {
  static HostWindowSystem& Inner() { return *MemoryHostWindows(); }

  bool RegisterWindowClass(const WindowClassSpec& c) override {
    // Refused when the name equals the test's refused class, without asking the inner system.
    return windowFaults.refusedClassRegistration != c.name && Inner().RegisterWindowClass(c);
  }
  bool UnregisterWindowClass(const char* name) override {
    return Inner().UnregisterWindowClass(name);
  }
  WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className, const char* title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowHandle parent) override {
    // A refused class gives nullptr and nothing is recorded.
    if (windowFaults.refusedWindowClass == className) return nullptr;
    WindowHandle made =
        Inner().CreateWindowOf(extendedStyle, className, title, style, x, y, width, height, parent);
    // Only windows that were made are recorded.
    if (made) passedCalls.windows.push_back(made);
    return made;
  }
  bool DestroyWindowOf(WindowHandle window) override { return Inner().DestroyWindowOf(window); }
  bool ShowWindowOf(WindowHandle window, int32_t command) override {
    return Inner().ShowWindowOf(window, command);
  }
  int32_t SetWindowPosition(WindowHandle window, intptr_t after, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) override {
    return Inner().SetWindowPosition(window, after, x, y, width, height, flags);
  }
  bool AdjustWindowRectangle(WindowRect* rect, uint32_t style, uint32_t extendedStyle) override {
    return Inner().AdjustWindowRectangle(rect, style, extendedStyle);
  }
  bool GetClientRectangle(WindowHandle window, WindowRect* rect) override {
    return Inner().GetClientRectangle(window, rect);
  }
  bool InvalidateWindow(WindowHandle window) override { return Inner().InvalidateWindow(window); }
  WindowHandle GetOwnerOf(WindowHandle window) override { return Inner().GetOwnerOf(window); }
  WindowHandle GetParentOf(WindowHandle window) override { return Inner().GetParentOf(window); }
  bool BelongsToThisProcess(WindowHandle window) override {
    return Inner().BelongsToThisProcess(window);
  }
  intptr_t GetProperty(WindowHandle window, const char* name) override {
    return Inner().GetProperty(window, name);
  }
  bool SetProperty(WindowHandle window, const char* name, intptr_t value) override {
    return Inner().SetProperty(window, name, value);
  }
  intptr_t RemoveProperty(WindowHandle window, const char* name) override {
    return Inner().RemoveProperty(window, name);
  }
  WindowProcedure ReplaceProcedure(WindowHandle window, WindowProcedure procedure) override {
    return Inner().ReplaceProcedure(window, procedure);
  }
  intptr_t CallProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message,
                         uintptr_t wParam, intptr_t lParam) override {
    return Inner().CallProcedure(procedure, window, message, wParam, lParam);
  }
  intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) override {
    return Inner().DefaultProcedure(window, message, wParam, lParam);
  }
  intptr_t SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override {
    return Inner().SendMessageTo(window, message, wParam, lParam);
  }
  void ValidatePaint(WindowHandle window) override { Inner().ValidatePaint(window); }
  WindowHandle GetActiveWindowOf() override { return Inner().GetActiveWindowOf(); }
  WindowHandle SetActiveWindowOf(WindowHandle window) override {
    return Inner().SetActiveWindowOf(window);
  }
  WindowHandle GetFocusWindow() override { return Inner().GetFocusWindow(); }
  WindowHandle SetFocusWindow(WindowHandle window) override {
    return Inner().SetFocusWindow(window);
  }
  bool PeekNextMessage(WindowMessage* message) override { return Inner().PeekNextMessage(message); }
  bool TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                               const WindowMessage& message) override {
    return Inner().TranslateAcceleratorFor(window, table, message);
  }
  void TranslateAndDispatch(const WindowMessage& message) override {
    Inner().TranslateAndDispatch(message);
  }
  AcceleratorTable CreateAccelerators(const AcceleratorEntry* entries, int32_t count) override {
    return Inner().CreateAccelerators(entries, count);
  }
  void DestroyAccelerators(AcceleratorTable table) override { Inner().DestroyAccelerators(table); }
  int32_t PrimaryDisplayWidth() override { return Inner().PrimaryDisplayWidth(); }
  int32_t PrimaryDisplayHeight() override { return Inner().PrimaryDisplayHeight(); }
  void ShowMousePointer(bool show) override { Inner().ShowMousePointer(show); }
  int32_t ListChildWindows(WindowHandle parent, WindowHandle* children, int32_t capacity) override {
    return Inner().ListChildWindows(parent, children, capacity);
  }
  uint32_t GetStyleOf(WindowHandle window) override { return Inner().GetStyleOf(window); }
};

// One instance of each layer, living for the whole program; InstallFaultyHeadlessBindings installs
// their addresses.
FaultyGraphicsDevice faultyDevice;
FaultyHostWindows faultyWindows;
}  // namespace

// Resets fault settings and counters first so nothing carries over from an earlier test. It then
// resets each memory binding before setting its size or mode and installing the faulty layer in
// front of it. The keyboard is scripted with escapeFromRead, and the saver clock is virtual,
// starts at 0 and does not really pause.
void InstallFaultyHeadlessBindings(int32_t width, int32_t height, int64_t escapeFromRead) {
  graphicsFaults = GraphicsFaults{};
  windowFaults = WindowFaults{};
  passedCalls = PassedCalls{};
  ResetMemoryHostWindows();
  SetMemoryDisplaySize(width, height);
  InstallHostWindowSystem(&faultyWindows);
  ResetMemoryDevice();
  SetMemoryDisplayMode(width, height, D3DFMT_X8R8G8B8);
  InstallGraphicsDevice(&faultyDevice);
  ResetScriptedKeyboard();
  InstallKeyboardSource(ScriptedKeyboardWithEscapeFrom(escapeFromRead));
  InstallSaverClock(VirtualClock());
  UseRealPauses(false);
  SetVirtualTime(0);
}

// Meant for after a run: checks that every counted reference was released, every recorded window
// closed and the class unregistered.
void ExpectNothingLeftBehind() {
  // Non-zero means a reference handed out by a counted call was not released.
  EXPECT_EQ(passedCalls.deviceReferences, 0) << "device objects or references still held";
  // Every window created through the layer must be closed by now.
  for (WindowHandle window : passedCalls.windows) {
    EXPECT_FALSE(IsMemoryWindowOpen(window)) << "a window is still open";
  }
  // The class must also be gone, as checked in the memory window system.
  EXPECT_FALSE(IsMemoryClassRegistered("WindowClass_0"));
}
