// The window library through USER32 itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win32_pump.h"
#include "window/host.h"
#include "window/win32/win32_host.h"
#include "window/window.h"

namespace {
std::vector<UINT> seenByHost;
WindowProcedure hostPrevious = nullptr;

// Stands in front of the library's procedure, as the screen's wrapper does.
intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
  seenByHost.push_back(message);
  return HostWindows().CallProcedure(hostPrevious, window, message, wParam, lParam);
}

WindowProcedure staticPrevious = nullptr;
int staticMessages = 0;
intptr_t StaticWrapper(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  ++staticMessages;
  return HostWindows().CallProcedure(staticPrevious, window, message, wParam, lParam);
}

bool Saw(UINT message) {
  for (UINT m : seenByHost) {
    if (m == message) return true;
  }
  return false;
}

class Win32WindowTest : public testing::Test {
 protected:
  HWND window = nullptr;
  int width = 0, height = 0;

  void SetUp() override {
    InstallHostWindowSystem(Win32HostWindows());
    InitWindowLibrary();
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    window = static_cast<HWND>(OpenHostWindow(0, 0, 0, width, height, "", 0x80000000u));
    ASSERT_NE(window, nullptr);
    SetWindowTopmost(0, 1);
  }
  void TearDown() override {
    EndWindowLibrary();
    seenByHost.clear();
  }
};
}  // namespace

TEST_F(Win32WindowTest, WindowZeroCoversTheDisplayWithoutBorderAndStaysOnTop) {
  PumpSettled();

  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right, width);
  EXPECT_EQ(outer.bottom, height);
  EXPECT_EQ(client.right - client.left, width);
  EXPECT_EQ(client.bottom - client.top, height);
  LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & ~(WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_POPUP | WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Win32WindowTest, ItsClassIsRegisteredWhileItIsOpenAndGoneAfterClose) {
  WNDCLASSA windowClass{};
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "WindowClass_0", &windowClass));
  EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(windowClass.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  EXPECT_EQ(windowClass.hCursor, LoadCursorA(nullptr, IDC_ARROW));

  CloseHostWindow(0);

  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "WindowClass_0", &windowClass));
}

TEST_F(Win32WindowTest, ACloseRequestLeavesTheWindowOpenAndComesOutAsAnEvent) {
  PumpSettled();
  PostMessageA(window, WM_CLOSE, 0, 0);

  std::vector<int32_t> codes = PumpSettled();

  EXPECT_EQ(codes, (std::vector<int32_t>{WM_CLOSE, EventCloseRequest}));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(Win32WindowTest, ANullMessageEndsTheDrainAndTheRestComesNextTime) {
  PumpSettled();
  PostMessageA(window, WM_NULL, 0, 0);
  PostMessageA(window, WM_CLOSE, 0, 0);

  EXPECT_EQ(PollWindowEvent(), 0);
  EXPECT_EQ(PollWindowEvent(), WM_CLOSE);
  EXPECT_EQ(PollWindowEvent(), EventCloseRequest);
}

TEST_F(Win32WindowTest, TabIsTakenByTheAcceleratorsAndNeverReachesTheProcedure) {
  hostPrevious = HostWindows().ReplaceProcedure(window, RecordingProcedure);
  PumpUntil([&](const std::vector<int32_t>&) { return GetActiveWindow() == window; });
  ASSERT_EQ(GetActiveWindow(), window);
  PumpSettled();
  seenByHost.clear();
  PostMessageA(window, WM_KEYDOWN, VK_TAB, 0x000F0001);

  EXPECT_EQ(PollWindowEvent(), WM_KEYDOWN);

  EXPECT_FALSE(Saw(WM_KEYDOWN));
  EXPECT_TRUE(Saw(WM_COMMAND));
}

TEST_F(Win32WindowTest, DeactivationAndActivationComeOutAsEvents) {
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

TEST_F(Win32WindowTest, ASystemProcedureReplacedByTheProgramIsStillCalledCorrectly) {
  HWND child = static_cast<HWND>(HostWindows().CreateWindowOf(
      0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, window));
  ASSERT_NE(child, nullptr);
  staticPrevious = HostWindows().ReplaceProcedure(child, StaticWrapper);

  SetWindowTextA(child, "through the wrapper");

  char text[64] = {};
  GetWindowTextA(child, text, sizeof text);
  EXPECT_STREQ(text, "through the wrapper");
  EXPECT_GT(staticMessages, 0);
}
