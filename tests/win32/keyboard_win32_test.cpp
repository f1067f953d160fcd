// The keyboard through DirectInput 7 itself. The key test is driven from outside:
// tests/e2e/win32_keyboard.sh holds and lets go of real keys on the X display,
// answering what this program shows in its window title.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "keyboard/dinput/dinput_keyboard.h"
#include "keyboard/keyboard.h"
#include "runtime/clocks.h"
#include "screen/device.h"
#include "screen/screen.h"
#include "win32_pump.h"
#include "window/win32/win32_host.h"
#include "window/window.h"

namespace {
constexpr DWORD kPhaseLimit = 60000;  // Wine on an emulated CPU is slow to start

class Win32KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallKeyboardSource(DirectInputKeyboard());
    InstallHostWindowSystem(Win32HostWindows());
    InstallGraphicsDevice(Direct3D9Device());
    InstallSaverClock(Win32Clock());
    InitWindowLibrary();
  }
  void TearDown() override {
    CloseHostWindow(0);
    CloseKeyboardInput();
    EndScreenSystem();
    EndWindowLibrary();
  }
};

// One frame as the saver runs it: drain, pause, sample.
void Frame() {
  while (PollWindowEvent() != 0) {
  }
  Sleep(10);
  SampleKeyboard();
}

// Runs frames until done() or the phase's time is up; false when it is up.
template <typename Done>
bool FramesUntil(Done done) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kPhaseLimit) {
    Frame();
    if (done()) return true;
  }
  return false;
}

void Show(HWND window, const char* phase) {
  SetWindowTextA(window, (std::string("vennark keys: ") + phase).c_str());
}
}  // namespace

TEST_F(Win32KeyboardTest, TheSystemKeyboardIsFoundOnceAndAgainWithoutChange) {
  EXPECT_EQ(InitKeyboardInput(), 1);
  EXPECT_NE(InitKeyboardInput(), 0);
  UnloadDirectInput();  // the second call counted as a user of its own
}

TEST_F(Win32KeyboardTest, DISABLED_KeysFromTheDisplay) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  ASSERT_NE(InitScreenSystem(), 0);
  int32_t width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  auto window = static_cast<HWND>(OpenHostWindow(0, 0, 0, width, height, "", 0x80000000u));
  ASSERT_NE(window, nullptr);
  SetWindowTopmost(0, 1);
  OpenScreenInWindow(window, 0, 0, width, height, 0, 0, 0, 0);
  ASSERT_EQ(ScreenHostWindow(), window);

  Show(window, "ready");  // the driver focuses the window and holds Escape
  ASSERT_TRUE(FramesUntil([] { return IsKeyDown(DIK_ESCAPE_CODE) != 0; }));
  EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 128);
  EXPECT_EQ(IsKeyDown(-1), 1);
  EXPECT_EQ(WasKeyReleased(DIK_ESCAPE_CODE), 0);

  Show(window, "escape held");  // the driver lets Escape go
  ASSERT_TRUE(FramesUntil([] { return WasKeyReleased(DIK_ESCAPE_CODE) != 0; }));
  EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 0);
  EXPECT_EQ(WasKeyReleased(DIK_ESCAPE_CODE), 0);

  Show(window, "escape released");  // the driver holds keypad minus and plus
  ASSERT_TRUE(FramesUntil(
      [] { return IsKeyDown(DIK_SUBTRACT_CODE) != 0 && IsKeyDown(DIK_ADD_CODE) != 0; }));
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(WasKeyReleased(DIK_ADD_CODE), 0);

  Show(window, "keypad held");  // the driver lets both go; asked in the saver's order
  int minusFrame = -1, plusFrame = -1, frame = 0;
  ASSERT_TRUE(FramesUntil([&] {
    ++frame;
    if (WasKeyReleased(DIK_SUBTRACT_CODE))
      minusFrame = frame;
    else if (WasKeyReleased(DIK_ADD_CODE))
      plusFrame = frame;
    return minusFrame > 0 && plusFrame > 0;
  }));
  EXPECT_GT(plusFrame, minusFrame);
  Show(window, "done");
}
