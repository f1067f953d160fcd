// The window library through USER32 itself: what only Windows has. What every
// window system does is in the window-system suite.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "win32_pump.h"
#include "window/host.h"
#include "window/win32/win32_host.h"
#include "window/window.h"

namespace {
// Each test starts with the window library holding window 0, a popup as large as the primary
// screen and kept on top, and ends the library in TearDown.
class Win32WindowTest : public testing::Test {
 protected:
  HWND window = nullptr;
  int width = 0, height = 0;

  void SetUp() override {
    InstallHostWindowSystem(Win32HostWindows());
    InitWindowLibrary();
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    // Slot 0 is the one that CloseHostWindow(0), SetWindowTopmost(0, 1) and the class name
    // WindowClass_0 in the tests refer to.
    window = static_cast<HWND>(OpenHostWindow(0, 0, 0, width, height, "", 0x80000000u));
    ASSERT_NE(window, nullptr);
    SetWindowTopmost(0, 1);
  }
  void TearDown() override { EndWindowLibrary(); }
};
}  // namespace

TEST_F(Win32WindowTest, ItsClassIsRegisteredWhileItIsOpenAndGoneAfterClose) {
  WNDCLASSA windowClass{};
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "WindowClass_0", &windowClass));
  EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(windowClass.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  EXPECT_EQ(windowClass.hCursor, LoadCursorA(nullptr, IDC_ARROW));

  // Closing slot 0 destroys the window and unregisters its class, so both lookups below fail
  // afterwards.
  CloseHostWindow(0);

  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "WindowClass_0", &windowClass));
}

TEST_F(Win32WindowTest, ANullMessageEndsTheDrainAndTheRestComesNextTime) {
  // Settling first leaves the queue empty, so WM_NULL is the first message the next drain meets.
  PumpSettled();
  PostMessageA(window, WM_NULL, 0, 0);
  PostMessageA(window, WM_CLOSE, 0, 0);

  EXPECT_EQ(PollWindowEvent(), 0);
  // Each later poll hands out one code: first the raw WM_CLOSE, then the close request it was
  // turned into.
  EXPECT_EQ(PollWindowEvent(), WM_CLOSE);
  EXPECT_EQ(PollWindowEvent(), EventCloseRequest);
}

TEST_F(Win32WindowTest, DeactivationAndActivationComeOutAsEvents) {
  // Waits for the activation that follows opening and drains its events, so they are not counted
  // among the switch's.
  PumpUntil([&](const std::vector<int32_t>&) { return GetActiveWindow() == window; });
  ASSERT_EQ(GetActiveWindow(), window);
  PumpSettled();
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);

  SetActiveWindow(other);
  std::vector<int32_t> away = PumpSettled();
  SetActiveWindow(window);
  std::vector<int32_t> back = PumpSettled();

  EXPECT_TRUE(Contains(away, EventDeactivated));
  EXPECT_TRUE(Contains(back, EventActivated));
  DestroyWindow(other);
}
