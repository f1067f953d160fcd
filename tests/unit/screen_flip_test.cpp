// Clearing, the scene bracket, the blend-state cache, the frame flip with its
// lost-device handling, and the window procedures around the screen.
#include "screen_fixture.h"

namespace {
// These named results are scripted into TestCooperativeLevel, Reset and Present; the tests rely
// only on their names.
constexpr HRESULT kLost = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT kNotReset = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT kInternal = static_cast<HRESULT>(0x88760827u);
constexpr HRESULT kOther = static_cast<HRESULT>(0x8876086Cu);
}  // namespace

// With the system neither ready nor holding a screen, FlipFrame returns 1. Once the system is
// ready but no screen is open, it still returns 1 and makes no device call.
TEST_F(ScreenTest, FlipWithNoScreenDoesNothing) {
  EXPECT_EQ(FlipFrame(), 1);
  ASSERT_NE(InitScreenSystem(), 0);
  device.TakeCalls();
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(ScreenTest, FlipPresentsTheWholeBackBufferIntoTheChild) {
  OpenScreen(8, 4);
  // No scene was opened, so the flip checks the cooperative level and presents without an
  // EndScene.
  EXPECT_EQ(FlipFrame(), 1);
  // A frame with nothing shown is presented without a scene.
  EXPECT_EQ(device.TakeCalls(), (Calls{"TestCooperativeLevel", "Present"}));
  // The source rectangle covers the whole 8x4 back buffer. The destination comes from the child's
  // client rectangle, which is read once per flip.
  EXPECT_EQ(device.presentSource.right, 8);
  EXPECT_EQ(device.presentSource.bottom, 4);
  EXPECT_EQ(windows.CallsStartingWith("GetClientRectangle"),
            Calls{"GetClientRectangle(" + windows.NameOf(Child()) + ")"});
  EXPECT_EQ(device.presentDestination.right, 8);
  EXPECT_EQ(device.presentDestination.bottom, 4);
}

TEST_F(ScreenTest, FlipClosesTheSceneBeforePresenting) {
  OpenScreen();
  // The second BeginSceneIfNeeded sees the scene already open and makes no second BeginScene. The
  // flip closes the scene after the cooperative check and before Present.
  EXPECT_EQ(BeginSceneIfNeeded(), 1);
  EXPECT_EQ(BeginSceneIfNeeded(), 1);
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_EQ(device.TakeCalls(),
            (Calls{"BeginScene", "TestCooperativeLevel", "EndScene", "Present"}));
}

// Each case scripts TestCooperativeLevel (then the reset and the present) and
// says what the flip does; a later flip shows whether the screen is still usable.
struct FlipCase {
  const char* name;
  // Each value is queued as a TestCooperativeLevel failure and answers one look, in order.
  std::vector<HRESULT> cooperativeLevels;  // after these, the device answers lost if stuck
  // When stuck is true, 100 lost answers are queued, more than the 33 looks the wait makes, so the
  // device never recovers within the flip.
  bool stuck;
  HRESULT reset, present;
  int32_t result;
  Calls calls;
  bool usableAfter;
};

class FlipOutcomeTest : public ScreenTest, public testing::WithParamInterface<FlipCase> {};

// A scene is opened and blend states are set before scripting, so every case shows where EndScene
// falls relative to Present.
TEST_P(FlipOutcomeTest, HandlesTheDeviceState) {
  const FlipCase& c = GetParam();
  OpenScreen();
  BeginSceneIfNeeded();
  SetBlendStates(1, 5, 6, 0x144);
  device.TakeCalls();
  for (HRESULT level : c.cooperativeLevels) device.Fail("TestCooperativeLevel", level);
  if (c.stuck) {
    for (int i = 0; i < 100; ++i) device.Fail("TestCooperativeLevel", kLost);
  }
  // An unscripted D3D_OK still passes through to the device. After the flip, ClearFails drops
  // every unused answer, so the second flip meets a healthy device.
  device.Fail("Reset", c.reset);
  device.Fail("Present", c.present);
  EXPECT_EQ(FlipFrame(), c.result);
  EXPECT_EQ(device.TakeCalls(), c.calls);
  device.ClearFails();
  EXPECT_EQ(FlipFrame(), 1);
  // When the first flip left the screen unusable, the second flip returns 1 but presents nothing,
  // as it does with no screen open.
  EXPECT_EQ(device.CallsStartingWith("Present").size(), c.usableAfter ? 1u : 0u);
}

// This is three looks: lost, a pause, lost again, a pause, and then the look whose answer decides
// the outcome.
const Calls kWaitTwice = {"TestCooperativeLevel", "TestCooperativeLevel", "TestCooperativeLevel"};
template <typename T>
std::vector<T> Then(std::vector<T> first, const std::vector<T>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}
Calls Repeated(const std::string& call, int times) {
  return Calls(times, call);
}

// A not-reset answer releases the back buffer, resets and fetches the back buffer again before
// closing the scene and presenting. An internal error ends the flip with 0 at that look. A code
// other than lost, or a device that stays lost, keeps the wait going to 33 looks; the first then
// presents and returns 1, while the stuck device returns 0. A failed reset returns 0 right after
// Reset. A failed Present still returns 1 but leaves the screen unusable.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FlipOutcomeTest,
    testing::Values(
        FlipCase{"ok",
                 {},
                 false,
                 D3D_OK,
                 D3D_OK,
                 1,
                 {"TestCooperativeLevel", "EndScene", "Present"},
                 true},
        FlipCase{"lost_briefly_then_ok",
                 {kLost, kLost, D3D_OK},
                 false,
                 D3D_OK,
                 D3D_OK,
                 1,
                 Then(kWaitTwice, Calls{"EndScene", "Present"}),
                 true},
        FlipCase{"lost_then_ready_for_reset",
                 {kLost, kLost, kNotReset},
                 false,
                 D3D_OK,
                 D3D_OK,
                 1,
                 Then(kWaitTwice, Calls{"ReleaseSurface(backbuffer)", "Reset",
                                        "GetBackBuffer(0,0,0)", "EndScene", "Present"}),
                 true},
        FlipCase{"ready_for_reset",
                 {kNotReset},
                 false,
                 D3D_OK,
                 D3D_OK,
                 1,
                 {"TestCooperativeLevel", "ReleaseSurface(backbuffer)", "Reset",
                  "GetBackBuffer(0,0,0)", "EndScene", "Present"},
                 true},
        FlipCase{"lost_for_32_ms",
                 {},
                 true,
                 D3D_OK,
                 D3D_OK,
                 0,
                 Repeated("TestCooperativeLevel", 33),
                 false},
        FlipCase{"internal_error",
                 {kInternal},
                 false,
                 D3D_OK,
                 D3D_OK,
                 0,
                 {"TestCooperativeLevel"},
                 false},
        FlipCase{"internal_error_while_lost",
                 {kLost, kLost, kInternal},
                 false,
                 D3D_OK,
                 D3D_OK,
                 0,
                 kWaitTwice,
                 false},
        FlipCase{"other_code_while_lost_waits_32_ms_and_presents",
                 Then(std::vector<HRESULT>{kLost}, std::vector<HRESULT>(40, kOther)), false, D3D_OK,
                 D3D_OK, 1,
                 Then(Repeated("TestCooperativeLevel", 33), Calls{"EndScene", "Present"}), true},
        FlipCase{"failed_reset",
                 {kNotReset},
                 false,
                 kOther,
                 D3D_OK,
                 0,
                 {"TestCooperativeLevel", "ReleaseSurface(backbuffer)", "Reset"},
                 false},
        FlipCase{"failed_present",
                 {},
                 false,
                 D3D_OK,
                 kLost,
                 1,
                 {"TestCooperativeLevel", "EndScene", "Present"},
                 false}),
    [](const testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

// The virtual time starts 16 ms before the 32-bit tick count wraps, so the 32 ms wait crosses the
// wrap. The paused milliseconds show the wait still ends after exactly 32.
TEST_F(ScreenTest, LostDeviceWaitUsesTheClockAndSleepsOneMillisecondAtATime) {
  OpenScreen();
  for (int i = 0; i < 100; ++i) device.Fail("TestCooperativeLevel", kLost);
  SetVirtualTime(0xFFFFFFF0u);  // the wait survives the tick count wrapping
  const uint64_t paused = VirtualPausedMilliseconds();
  EXPECT_EQ(FlipFrame(), 0);
  EXPECT_EQ(VirtualPausedMilliseconds() - paused, 32u);
  // One look before the wait and one after each pause: 32 pauses of 1 ms.
  EXPECT_EQ(device.CallsStartingWith("TestCooperativeLevel").size(), 33u);
}

// The reset keeps the back-buffer width and the checked presentation interval. It also forgets the
// cached blend states, so the same four values are sent again even though they match those set
// before the flip.
TEST_F(ScreenTest, ResetSendsEveryBlendStateAgain) {
  OpenScreen();
  SetBlendStates(1, 5, 6, 0x144);
  device.Fail("TestCooperativeLevel", kNotReset);
  ASSERT_EQ(FlipFrame(), 1);
  EXPECT_EQ(device.resetParameters.BackBufferWidth, 8u);
  EXPECT_EQ(device.resetParameters.PresentationInterval, 0x80000000u);
  device.TakeCalls();
  SetBlendStates(1, 5, 6, 0x144);
  EXPECT_EQ(device.TakeCalls(), (Calls{"SetRenderState(27,1)", "SetRenderState(19,5)",
                                       "SetRenderState(20,6)", "SetFVF(0x144)"}));
}

// The first call has no screen, sends nothing and fills no cache, so the first call after opening
// sends all four values. After that, only changed values are sent: the third call sends just
// SetRenderState(19,2), and the fourth sends its two changes, the render state before the FVF.
TEST_F(ScreenTest, BlendStatesAreSentOnlyWhenTheyChange) {
  SetBlendStates(1, 5, 6, 0x144);  // no screen: nothing
  OpenScreen();
  SetBlendStates(1, 5, 6, 0x144);
  SetBlendStates(1, 5, 6, 0x144);
  SetBlendStates(1, 2, 6, 0x144);
  SetBlendStates(0, 2, 6, 0x142);
  EXPECT_EQ(
      device.TakeCalls(),
      (Calls{"SetRenderState(27,1)", "SetRenderState(19,5)", "SetRenderState(20,6)",
             "SetFVF(0x144)", "SetRenderState(19,2)", "SetRenderState(27,0)", "SetFVF(0x142)"}));
}

// The low three bytes of the colour are reversed, so 0x0000FF becomes 0xFF0000 and 0x123456
// becomes 0x563412. The top byte alternates between 0x01 and 0x00, and the first clear after
// opening carries 0x01.
TEST_F(ScreenTest, ClearAlternatesTheAlphaByteAndSwapsRedAndBlue) {
  ClearScreen(0);  // no screen: nothing
  OpenScreen();
  ClearScreen(0);
  ClearScreen(0);
  ClearScreen(0x0000FF);  // red
  ClearScreen(0x123456);
  EXPECT_EQ(device.TakeCalls(),
            (Calls{"Clear(0,null,1,0x01000000,0,0)", "Clear(0,null,1,0x00000000,0,0)",
                   "Clear(0,null,1,0x01FF0000,0,0)", "Clear(0,null,1,0x00563412,0,0)"}));
}

// Without a screen, BeginSceneIfNeeded returns 0. A failed BeginScene leaves no scene open, so the
// next call tries again. EndSceneIfOpen ends the open scene once, and the second call finds
// nothing to end.
TEST_F(ScreenTest, FailedBeginSceneOpensNoScene) {
  EXPECT_EQ(BeginSceneIfNeeded(), 0);
  OpenScreen();
  device.Fail("BeginScene", kOther);
  EXPECT_EQ(BeginSceneIfNeeded(), 0);
  EXPECT_EQ(BeginSceneIfNeeded(), 1);
  EndSceneIfOpen();
  EndSceneIfOpen();
  EXPECT_EQ(device.TakeCalls(), (Calls{"BeginScene", "BeginScene", "EndScene"}));
}

// On WM_PAINT, the child validates the paint area, then presents as a flip would and answers 0.
// WM_ERASEBKGND is answered 1 with no call, so the background is never erased.
TEST_F(ScreenTest, ChildWrapperRepresentsOnPaintAndNeverErases) {
  OpenScreen();
  WindowHandle child = Child();
  EXPECT_EQ(windows.Deliver(child, WM_PAINT), 0);
  EXPECT_EQ(windows.TakeCalls(), (Calls{"ValidatePaint(" + windows.NameOf(child) + ")",
                                        "GetClientRectangle(" + windows.NameOf(child) + ")"}));
  EXPECT_EQ(device.TakeCalls(), (Calls{"TestCooperativeLevel", "Present"}));
  EXPECT_EQ(windows.Deliver(child, WM_ERASEBKGND), 1);
  EXPECT_TRUE(windows.calls.empty());
  // Anything else goes to the static control's own procedure (shown as "other").
  windows.Deliver(child, WM_MOUSEMOVE);
  EXPECT_EQ(windows.TakeCalls(), (Calls{"CallProcedure(other," + windows.NameOf(child) + ",512)",
                                        "DefaultProcedure(" + windows.NameOf(child) + ",512)"}));
}

// The device creation fails, so OpenScreenInWindow returns 0, but the child window still exists.
// Its wrapper then hands paint and erase straight to the original procedure and makes no device
// call.
TEST_F(ScreenTest, ChildWrapperForwardsEverythingWhileNoScreenIsOpen) {
  ASSERT_NE(InitScreenSystem(), 0);
  device.Fail("CreateDevice", kOther);
  ASSERT_EQ(OpenScreenInWindow(MakeHost(8, 4), 0, 0, 8, 4, 0, 0, 0, 0), 0);
  WindowHandle child = Child();
  windows.TakeCalls();
  device.TakeCalls();
  // Each goes to the child's own procedure (the static control's, shown as
  // "other"), which hands it to the default handling.
  for (uint32_t message : {WM_PAINT, WM_ERASEBKGND}) {
    windows.Deliver(child, message);
    const Calls calls = windows.TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(),
              "CallProcedure(other," + windows.NameOf(child) + "," + std::to_string(message) + ")");
  }
  EXPECT_TRUE(device.calls.empty());
}

// While a screen is open, WM_SIZE presents once and is then forwarded, returning the original
// procedure's answer. WM_PAINT is only forwarded. After CloseScreen, WM_SIZE no longer presents.
TEST_F(ScreenTest, HostWrapperPresentsOnSizeAndForwardsEverything) {
  OpenScreen();
  EXPECT_EQ(windows.Deliver(host, WM_SIZE), kOriginalAnswer);
  EXPECT_EQ(device.TakeCalls(), (Calls{"TestCooperativeLevel", "Present"}));
  EXPECT_EQ(windows.CallsStartingWith("CallProcedure"),
            Calls{"CallProcedure(original," + windows.NameOf(host) + ",5)"});
  EXPECT_EQ(windows.Deliver(host, WM_PAINT), kOriginalAnswer);
  EXPECT_TRUE(device.calls.empty());
  CloseScreen();
  device.TakeCalls();
  EXPECT_EQ(windows.Deliver(host, WM_SIZE), kOriginalAnswer);
  EXPECT_TRUE(device.calls.empty());
}

// InitScreenSystem makes the hidden window first, so it is the front of made. Its procedure
// answers the listed messages itself, and only WM_PAINT leads to a window call, ValidatePaint. An
// unlisted message such as WM_MOUSEMOVE goes to DefaultProcedure.
TEST_F(ScreenTest, HiddenWindowAnswersItsMessages) {
  ASSERT_NE(InitScreenSystem(), 0);
  WindowHandle hidden = windows.made.front().window;
  windows.TakeCalls();
  struct Case {
    uint32_t message;
    intptr_t answer;
  };
  const Case cases[] = {{WM_PAINT, 1},       {WM_ERASEBKGND, 1}, {WM_CLOSE, 0},
                        {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0},  {WM_RBUTTONDOWN, 0},
                        {WM_RBUTTONUP, 0},   {WM_KEYUP, 0},      {WM_SYSKEYUP, 0},
                        {WM_ACTIVATE, 0}};
  for (const Case& c : cases) EXPECT_EQ(windows.Deliver(hidden, c.message), c.answer);
  EXPECT_EQ(windows.TakeCalls(), Calls{"ValidatePaint(MultimediaBase Class1)"});
  windows.Deliver(hidden, WM_MOUSEMOVE);
  EXPECT_EQ(windows.TakeCalls(), Calls{"DefaultProcedure(MultimediaBase Class1,512)"});
}
