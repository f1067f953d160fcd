// Starting the screen system, opening a screen in a host window, closing it.
#include <functional>

#include "screen_fixture.h"

namespace {
constexpr HRESULT kFailure = static_cast<HRESULT>(0x8876086Cu);  // D3DERR_INVALIDCALL

// The probe of the 15-, 16- and 32-bit formats finds no mode.
void FailEveryModeCount(RecordingDevice& device) {
  for (int format = 0; format < 3; ++format) device.Fail("GetAdapterModeCount", kFailure);
}
}  // namespace

// Init registers the class and makes a hidden 1×1 window before touching the device, then loads
// the library, creates the Direct3D object and asks for mode counts of three formats in a fixed
// order; a nonzero answer means success.
TEST_F(ScreenTest, InitMakesTheHiddenWindowLoadsTheDeviceAndProbesModesInOrder) {
  EXPECT_NE(InitScreenSystem(), 0);
  EXPECT_EQ(windows.TakeCalls(),
            (Calls{"RegisterWindowClass(MultimediaBase Class,8,-1,ex,icon1)",
                   "CreateWindowOf(0,MultimediaBase Class,\"\",0x80000000,0,0,1,1,null)"}));
  EXPECT_EQ(device.TakeCalls(),
            (Calls{"LoadDeviceLibrary(d3d9.dll)", "FindCreateFunction(Direct3DCreate9)",
                   "Direct3DCreate9(32)", "GetAdapterModeCount(0,24)", "GetAdapterModeCount(0,23)",
                   "GetAdapterModeCount(0,22)"}));
}

// A second init must give back the same nonzero value without a single recorded device or window
// call, so everything from the first init is reused whole.
TEST_F(ScreenTest, InitTwiceAnswersTheSameAndLoadsNothingAgain) {
  intptr_t first = InitScreenSystem();
  device.TakeCalls();
  windows.TakeCalls();
  EXPECT_EQ(InitScreenSystem(), first);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_TRUE(windows.calls.empty());
}

TEST_F(ScreenTest, InitFailsWhenAPartIsMissing) {
  struct Case {
    const char* name;
    std::function<void(RecordingDevice&, RecordingWindows&)> breakIt;
  };
  const Case cases[] = {
      {"class not registered", [](auto&, auto& w) { w.refuseRegistration = true; }},
      {"hidden window not made",
       [](auto&, auto& w) { w.refusedWindowClasses.insert("MultimediaBase Class"); }},
      {"no library", [](auto& d, auto&) { d.Fail("LoadDeviceLibrary", kFailure); }},
      {"no entry", [](auto& d, auto&) { d.Fail("FindCreateFunction", kFailure); }},
      {"no object", [](auto& d, auto&) { d.Fail("Direct3DCreate9", kFailure); }},
      {"no 15/16/32-bit mode", [](auto& d, auto&) { FailEveryModeCount(d); }},
  };
  // Each case breaks one step on a fresh recording pair that wraps the memory backends, so a
  // refusal armed for one case cannot leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDevice broken(MemoryGraphicsDevice());
    RecordingWindows brokenWindows(MemoryHostWindows());
    c.breakIt(broken, brokenWindows);
    InstallGraphicsDevice(&broken);
    InstallHostWindowSystem(&brokenWindows);
    EXPECT_EQ(InitScreenSystem(), 0);
    // Whatever init made before the broken step must be released again: no Direct3D object may
    // stay live.
    EXPECT_EQ(broken.liveObjects, 0);
    // With init failed, opening must refuse before any device is asked for; the host is made in
    // brokenWindows because that is the window system installed for this case.
    EXPECT_EQ(OpenScreenInWindow(::MakeHost(brokenWindows, 8, 4), 0, 0, 8, 4, 0, 0, 0, 0), 0);
    EXPECT_TRUE(broken.CallsStartingWith("CreateDevice").empty());
    // Ends the system between cases so the next init starts from nothing rather than from a
    // half-built state.
    EndScreenSystem();
  }
  // broken and brokenWindows are destroyed at the end of each iteration, so the fixture's own pair
  // is installed again before teardown uses the installed pointers.
  InstallGraphicsDevice(&device);
  InstallHostWindowSystem(&windows);
}

TEST_F(ScreenTest, InitAfterAFailedModeProbeStartsAgainAtTheLibrary) {
  FailEveryModeCount(device);
  EXPECT_EQ(InitScreenSystem(), 0);
  // After three refused probes init answers 0 and releases the Direct3D object exactly once.
  EXPECT_EQ(device.CallsStartingWith("ReleaseDirect3D").size(), 1u);
  SetMemoryDisplayMode(1024, 768, D3DFMT_R5G6B5);  // a 16-bit mode is enough
  device.TakeCalls();
  windows.TakeCalls();
  // The retry keeps the hidden window from the first attempt but starts the device side again from
  // loading the library.
  EXPECT_NE(InitScreenSystem(), 0);
  EXPECT_TRUE(windows.calls.empty());  // the hidden window is kept
  EXPECT_EQ(device.calls.front(), "LoadDeviceLibrary(d3d9.dll)");
}

TEST_F(ScreenTest, OpenBeforeInitDoesNothing) {
  EXPECT_EQ(OpenScreenInWindow(MakeHost(8, 4), 0, 0, 8, 4, 0, 0, 0, 0), 0);
  // Opening before init makes no call at all, not even for the child window.
  EXPECT_TRUE(device.calls.empty());
  EXPECT_TRUE(windows.calls.empty());
}

TEST_F(ScreenTest, OpenMakesTheChildTheDeviceAndTheDefaultStatesInOrder) {
  ASSERT_NE(InitScreenSystem(), 0);
  device.TakeCalls();
  windows.TakeCalls();
  host = MakeHost(640, 480);
  EXPECT_EQ(OpenScreenInWindow(host, 0, 0, 640, 480, 0, 0, 0, 0), 1);
  // The child is made and its procedure replaced before the host is wrapped; qz_dxsize is read
  // first and set to 1 only after the host's procedure is replaced, which is how a later open in
  // the same host knows not to wrap it again.
  EXPECT_EQ(windows.TakeCalls(),
            (Calls{"CreateWindowOf(0,STATIC,\"\",0x50000000,0,0,640,480,host2)",
                   "ReplaceProcedure(STATIC3)", "GetProperty(host2,qz_dxsize)",
                   "ReplaceProcedure(host2)", "SetProperty(host2,qz_dxsize,1)"}));
  // The device is created only after the display mode and caps are read; the back buffer is
  // fetched and cleared to black before the default stage, sampler and render states are set.
  EXPECT_EQ(device.TakeCalls(),
            (Calls{"GetAdapterDisplayMode(0)", "GetDeviceCaps(0,1)", "CreateDevice(0,1,0x42)",
                   "GetBackBuffer(0,0,0)", "Clear(0,null,1,0x00000000,0,0)",
                   "SetTextureStageState(0,1,2)", "SetTextureStageState(0,4,2)",
                   "SetSoftwareVertexProcessing(0)", "SetSamplerState(0,5,1)",
                   "SetSamplerState(0,6,1)", "SetRenderState(161,0)"}));
  EXPECT_EQ(ScreenHostWindow(), host);
  // The host is remembered as given, and the child, not the host, becomes the device's focus
  // window.
  EXPECT_EQ(device.focusWindow, Child());
}

// The memory device draws only into 32-bit back buffers and refuses this
// device; what CreateDevice was given is what counts here.
TEST_F(ScreenTest, OpenFillsThePresentationParameters) {
  SetMemoryDisplayMode(1024, 768, D3DFMT_R5G6B5);
  ASSERT_NE(InitScreenSystem(), 0);
  host = MakeHost(640, 480);
  OpenScreenInWindow(host, 0, 0, 640, 480, 0, 0, 0, 0);
  ASSERT_EQ(device.CallsStartingWith("CreateDevice").size(), 1u);
  const D3DPRESENT_PARAMETERS& p = device.createParameters;
  EXPECT_EQ(p.BackBufferWidth, 640u);
  EXPECT_EQ(p.BackBufferHeight, 480u);
  // The back buffer format follows the 16-bit display mode set above rather than being fixed at 32
  // bits.
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(p.MultiSampleQuality, 0u);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_COPY);
  EXPECT_EQ(static_cast<WindowHandle>(p.hDeviceWindow), Child());
  EXPECT_EQ(p.Windowed, 1);
  EXPECT_EQ(p.EnableAutoDepthStencil, 0);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_UNKNOWN);
  EXPECT_EQ(p.Flags, 1u);
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(p.PresentationInterval, 0x80000000u);
}

TEST_F(ScreenTest, OpenTakesBehaviourAndIntervalFromCapsAndArguments) {
  struct Case {
    uint32_t devCaps;
    int32_t waitForRefresh;
    const char* createCall;
    uint32_t interval;
  };
  // Caps with hardware transform and lighting give creation flags 0x42, caps without them 0x22,
  // and an extra caps bit changes nothing; waitForRefresh 0 gives interval 0x80000000 and 1 gives
  // interval 1.
  const Case cases[] = {
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, "CreateDevice(0,1,0x42)", 0x80000000u},
      {0, 0, "CreateDevice(0,1,0x22)", 0x80000000u},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | 0x1, 1, "CreateDevice(0,1,0x42)", 1u},
  };
  ASSERT_NE(InitScreenSystem(), 0);
  for (const Case& c : cases) {
    SetMemoryDeviceCaps(c.devCaps);
    // Clearing the record first leaves exactly one CreateDevice for each case.
    device.TakeCalls();
    ASSERT_EQ(OpenScreenInWindow(MakeHost(8, 4), 0, 0, 8, 4, 0, 0, 0, c.waitForRefresh), 1);
    EXPECT_EQ(device.CallsStartingWith("CreateDevice"), Calls{c.createCall});
    EXPECT_EQ(device.createParameters.PresentationInterval, c.interval);
  }
}

TEST_F(ScreenTest, FailedOpenLeavesNoScreenAndKeepsTheChild) {
  const char* failing[] = {"GetAdapterDisplayMode", "GetDeviceCaps", "CreateDevice"};
  ASSERT_NE(InitScreenSystem(), 0);
  for (const char* call : failing) {
    SCOPED_TRACE(call);
    // Each one-shot refusal stops the open at a different step; in every case no back buffer is
    // fetched and the child made for the attempt is not destroyed.
    device.Fail(call, kFailure);
    WindowHandle h = MakeHost(8, 4);
    windows.TakeCalls();
    EXPECT_EQ(OpenScreenInWindow(h, 0, 0, 8, 4, 0, 0, 0, 0), 0);
    EXPECT_TRUE(device.CallsStartingWith("GetBackBuffer").empty());
    EXPECT_TRUE(windows.CallsStartingWith("DestroyWindowOf").empty());
    // With no screen, no sprite can be made, a flip still answers 1 and clearing touches the
    // device not at all.
    EXPECT_EQ(MakeSprite(0, 8, 4, 8), nullptr);
    device.TakeCalls();
    EXPECT_EQ(FlipFrame(), 1);
    ClearScreen(0);
    EXPECT_TRUE(device.calls.empty());
  }
}

TEST_F(ScreenTest, OpenWithoutHostOrChildFails) {
  OpenScreen();
  ASSERT_NE(MakeSprite(0, 8, 4, 8), nullptr);
  // A null host fails the open, yet the screen opened above, sprite included, is torn down first.
  EXPECT_EQ(OpenScreenInWindow(nullptr, 0, 0, 8, 4, 0, 0, 0, 0), 0);
  EXPECT_EQ(device.liveObjects, 1);  // only the Direct3D object is left
  // Refusing the STATIC class stops the child from being made, and without a child no device is
  // created.
  windows.refusedWindowClasses.insert("STATIC");
  EXPECT_EQ(OpenScreenInWindow(host, 0, 0, 8, 4, 0, 0, 0, 0), 0);
  EXPECT_TRUE(device.CallsStartingWith("CreateDevice").empty());
}

TEST_F(ScreenTest, AutoFitSizesTheChildToTheHostLessMargins) {
  ASSERT_NE(InitScreenSystem(), 0);
  host = MakeHost(300, 200);
  windows.TakeCalls();
  // With the sixth argument 1 the 50×50 size asked for is ignored: the child gets host width 300
  // less x 10 less margin 5, giving 285, and host height 200 less y 20 less margin 7, giving 173.
  ASSERT_EQ(OpenScreenInWindow(host, 10, 20, 50, 50, 1, 5, 7, 0), 1);
  // SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER
  EXPECT_EQ(windows.CallsStartingWith("SetWindowPosition"),
            (Calls{"SetWindowPosition(STATIC3,0,0,0,285,173,518)"}));
  windows.TakeCalls();
  // The wrapped host procedure refits the child on WM_SIZE, which records one more
  // SetWindowPosition.
  windows.Deliver(host, WM_SIZE);
  EXPECT_EQ(windows.CallsStartingWith("SetWindowPosition").size(), 1u);
}

TEST_F(ScreenTest, SecondOpenInTheSameHostClosesTheFirstAndWrapsTheHostOnce) {
  OpenScreen();
  ASSERT_NE(MakeSprite(3, 8, 4, 8), nullptr);
  const std::string firstChild = windows.NameOf(Child());
  device.TakeCalls();
  // Reopening in the same host closes the first screen, releasing its sprite texture, device and
  // child, while the host is neither wrapped nor marked a second time.
  ASSERT_EQ(OpenScreenInWindow(host, 0, 0, 8, 4, 0, 0, 0, 0), 1);
  EXPECT_EQ(device.CallsStartingWith("ReleaseTexture"), Calls{"ReleaseTexture(tex1)"});
  EXPECT_EQ(device.CallsStartingWith("ReleaseDevice").size(), 1u);
  EXPECT_EQ(windows.CallsStartingWith("DestroyWindowOf"),
            Calls{"DestroyWindowOf(" + firstChild + ")"});
  EXPECT_EQ(windows.CallsStartingWith("ReplaceProcedure(host"), Calls{});
  EXPECT_EQ(windows.CallsStartingWith("SetProperty"), Calls{});
  EXPECT_EQ(LockSpriteForDrawing(3), nullptr);
  // The host's messages still reach its own procedure, through one wrapper.
  windows.TakeCalls();
  // WM_CLOSE to the host reaches its own procedure through exactly one forwarding call, and that
  // procedure's answer comes back unchanged.
  EXPECT_EQ(windows.Deliver(host, WM_CLOSE), kOriginalAnswer);
  EXPECT_EQ(windows.CallsStartingWith("CallProcedure").size(), 1u);
}

TEST_F(ScreenTest, CloseReleasesSpritesBeforeTheBackBufferBeforeTheDevice) {
  OpenScreen();
  ASSERT_NE(MakeSprite(0, 8, 4, 8), nullptr);
  ShowSprite(0, 0, 0, 30);  // leaves a scene open
  WindowHandle child = Child();
  device.TakeCalls();
  windows.TakeCalls();
  CloseScreen();
  // Sprites go first, texture then its surface level then the staging surface; the scene left open
  // is ended next, and only then are the back buffer and the device released.
  EXPECT_EQ(device.TakeCalls(),
            (Calls{"ReleaseTexture(tex1)", "ReleaseSurface(tex1.0)", "ReleaseSurface(off1)",
                   "EndScene", "ReleaseSurface(backbuffer)", "ReleaseDevice"}));
  // The child is destroyed and the host invalidated so it repaints; calls made by the wrapped
  // procedures are filtered out.
  EXPECT_EQ(CallsBesidesProcedures(windows.TakeCalls()),
            (Calls{"DestroyWindowOf(" + windows.NameOf(child) + ")",
                   "InvalidateWindow(" + windows.NameOf(host) + ")"}));
  EXPECT_EQ(device.liveObjects, 1);
  // A second close records nothing, and the host is still reported after the screen is gone.
  CloseScreen();
  EXPECT_TRUE(device.calls.empty());
  EXPECT_TRUE(windows.calls.empty());
  EXPECT_EQ(ScreenHostWindow(), host);
}
