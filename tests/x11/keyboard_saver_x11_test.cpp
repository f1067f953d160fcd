// Real keys through the whole chain the saver uses on X11: the client's window,
// the screen opened in it (the keyboard's cooperative window), the client's
// keys read once per frame, and the key queries. Keypad minus and plus held and
// let go are the keyboard suite's (tests/conformance), and the order their
// releases are reported in is the keyboard logic's (tests/unit).
#include <gtest/gtest.h>

#include "keyboard/keyboard.h"
#include "keyboard/x11/x11_keyboard.h"
#include "runtime/clocks.h"
#include "screen/device.h"
#include "screen/screen.h"
#include "window/window.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"
#include "x11_display.h"

namespace {
class SaverKeysTest : public testing::Test {
 protected:
  WindowHandle window = nullptr;

  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(X11Connected() || ConnectX11(&problem)) << problem;
    InstallHostWindowSystem(X11HostWindows());
    InstallGraphicsDevice(X11GraphicsDevice());
    InstallKeyboardSource(X11Keyboard());
    InstallSaverClock(PosixClock());
    InitWindowLibrary();
    ASSERT_EQ(InitKeyboardInput(), 1);
    ASSERT_NE(InitScreenSystem(), 0);
    int32_t w = HostWindows().PrimaryDisplayWidth(), h = HostWindows().PrimaryDisplayHeight();
    window = OpenHostWindow(0, 0, 0, w, h, "", 0x80000000u);
    ASSERT_NE(window, nullptr);
    SetWindowTopmost(0, 1);
    ASSERT_EQ(OpenScreenInWindow(window, 0, 0, w, h, 0, 0, 0, 0), 1);
    ASSERT_TRUE(FramesUntil([] { return SampleKeyboard() == 1; }));
  }
  void TearDown() override {
    Xdotool("keyup Escape keyup KP_Subtract keyup KP_Add");
    CloseHostWindow(0);
    CloseKeyboardInput();
    EndScreenSystem();
    EndWindowLibrary();
  }

  // Frames as the saver runs them (flip, drain, pause, sample) until done() or
  // about three seconds have passed.
  template <typename Done>
  static bool FramesUntil(Done done) {
    for (int frame = 0; frame < 600; ++frame) {
      FlipFrame();
      while (PollWindowEvent() != 0) {
      }
      usleep(5000);
      if (done()) return true;
    }
    return false;
  }
};
}  // namespace

TEST_F(SaverKeysTest, EscapeHeldIsSeenAndItsReleaseReportedOnce) {
  ASSERT_TRUE(Xdotool("keydown Escape"));
  ASSERT_TRUE(FramesUntil([] {
    SampleKeyboard();
    return IsKeyDown(DIK_ESCAPE_CODE) != 0;
  }));
  EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 128);
  EXPECT_EQ(WasKeyReleased(DIK_ESCAPE_CODE), 0);

  ASSERT_TRUE(Xdotool("keyup Escape"));
  ASSERT_TRUE(FramesUntil([] {
    SampleKeyboard();
    return WasKeyReleased(DIK_ESCAPE_CODE) != 0;
  }));
  EXPECT_EQ(WasKeyReleased(DIK_ESCAPE_CODE), 0);
}

TEST_F(SaverKeysTest, KeysAreNotReadWhileAnotherWindowHasTheKeyboard) {
  WindowHandle other = OpenHostWindow(1, 0, 0, 200, 100, "", 0x80000000u);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return X11KeyboardFocus() == X11WindowOf(other); }));
  ASSERT_TRUE(Xdotool("keydown Escape"));

  for (int frame = 0; frame < 20; ++frame) {
    EXPECT_EQ(SampleKeyboard(), 0);
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 0);
    while (PollWindowEvent() != 0) {
    }
  }
  CloseHostWindow(1);
}
