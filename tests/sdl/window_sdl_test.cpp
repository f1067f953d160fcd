// The window library through the SDL window system on a real display.
#include <gtest/gtest.h>

#include "sdl_display.h"
#include "window/host.h"
#include "window/messages.h"
#include "window/sdl/sdl_host.h"
#include "window/sdl/sdl_window.h"
#include "window/window.h"

namespace {
// Messages the host window's procedure received, in order; TearDown empties it because it outlives
// each test.
std::vector<uint32_t> seenByHost;
// The procedure that RecordingProcedure replaced; every message is forwarded to it after being
// recorded.
WindowProcedure hostPrevious = nullptr;

// Stands in front of the library's procedure, as the screen's wrapper does.
intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
  seenByHost.push_back(message);
  return HostWindows().CallProcedure(hostPrevious, window, message, wParam, lParam);
}

std::vector<uint32_t> seenByChild;
intptr_t ChildProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  seenByChild.push_back(message);
  return HostWindows().DefaultProcedure(window, message, wParam, lParam);
}

// A plain linear search; the order and repeats of messages do not matter to it.
bool Saw(const std::vector<uint32_t>& messages, uint32_t message) {
  for (uint32_t m : messages) {
    if (m == message) return true;
  }
  return false;
}

// Each test opens window 0 over the whole primary display, hides the mouse pointer and marks the
// window topmost; sdl is the SDL window behind it.
class SdlWindowTest : public testing::Test {
 protected:
  WindowHandle window = nullptr;
  SDL_Window* sdl = nullptr;
  int32_t width = 0, height = 0;

  void SetUp() override {
    InstallHostWindowSystem(SdlHostWindows());
    InitWindowLibrary();
    HostWindows().ShowMousePointer(false);
    width = HostWindows().PrimaryDisplayWidth();
    height = HostWindows().PrimaryDisplayHeight();
    ASSERT_GT(width, 0);
    window = OpenHostWindow(0, 0, 0, width, height, "", 0x80000000u);
    ASSERT_NE(window, nullptr);
    SetWindowTopmost(0, 1);
    sdl = SdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
  }
  void TearDown() override {
    EndWindowLibrary();
    // The recorders are globals, so they are emptied after every test.
    seenByHost.clear();
    seenByChild.clear();
  }

  // Builds an SDL window event carrying this window's ID and queues it as if the system had sent
  // it; the library handles it on its next pump.
  void PushWindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&event);
  }

  void WaitForKeyboard() {
    // Focus arrives only through the pump, so this pumps until SDL reports it, then asserts in
    // case it never came.
    PumpUntil([&](const std::vector<int32_t>&) { return SDL_GetKeyboardFocus() == sdl; });
    ASSERT_EQ(SDL_GetKeyboardFocus(), sdl);
  }
};
}  // namespace

TEST_F(SdlWindowTest, WindowZeroCoversTheDisplayWithoutBorderAndStaysOnTop) {
  // Lets pending events settle, so that flags and geometry reflect the finished setup.
  PumpSettled();

  Uint32 flags = SDL_GetWindowFlags(sdl);
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
  int x = -1, y = -1, w = 0, h = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  // The size is read in pixels and compared with the display size the library reported.
  SDL_GetWindowSizeInPixels(sdl, &w, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  WindowRect client{};
  ASSERT_TRUE(HostWindows().GetClientRectangle(window, &client));
  EXPECT_EQ(client.right - client.left, width);
  EXPECT_EQ(client.bottom - client.top, height);
}

TEST_F(SdlWindowTest, TheWindowTakesTheKeyboardAndTheActivationComesOutOfThePump) {
  // Pumps until the library reports EventActivated; codes holds everything that pump produced.
  std::vector<int32_t> codes =
      PumpUntil([](const std::vector<int32_t>& codes) { return Contains(codes, EventActivated); });

  EXPECT_EQ(SDL_GetKeyboardFocus(), sdl);
  EXPECT_EQ(HostWindows().GetActiveWindowOf(), window);
  EXPECT_TRUE(Contains(codes, EventActivated)) << testing::PrintToString(codes);
}

TEST_F(SdlWindowTest, TheMousePointerIsHiddenAndTheScreenMayBlank) {
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // The pointer is hidden, but the system screen saver is left allowed, so the display may still
  // blank.
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlWindowTest, ACloseRequestLeavesTheWindowOpenAndComesOutAsAnEvent) {
  PumpSettled();
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);

  // The close comes out as WM_CLOSE followed by EventCloseRequest; the window is neither destroyed
  // nor hidden, as the checks after it show.
  std::vector<int32_t> codes = PumpSettled();

  EXPECT_EQ(codes, (std::vector<int32_t>{static_cast<int32_t>(WM_CLOSE), EventCloseRequest}));
  EXPECT_EQ(SdlWindowOf(window), sdl);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
}

TEST_F(SdlWindowTest, AnExposedWindowIsErasedAndPaintedWithItsChildren) {
  // A STATIC child as large as its parent; it is drawn in the parent's SDL window, as the check
  // after it shows.
  WindowHandle child = HostWindows().CreateWindowOf(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0,
                                                    width, height, window);
  ASSERT_NE(child, nullptr);
  HostWindows().ReplaceProcedure(child, ChildProcedure);
  EXPECT_EQ(SdlWindowOf(child), sdl);
  PumpSettled();
  // Messages from the child's creation are dropped, so only the paint caused by the expose event
  // counts.
  seenByChild.clear();
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);

  std::vector<int32_t> codes = PumpSettled();

  // The expose gives, in this order, WM_PAINT, EventRepaint and another WM_PAINT.
  EXPECT_EQ(codes, (std::vector<int32_t>{static_cast<int32_t>(WM_PAINT), EventRepaint,
                                         static_cast<int32_t>(WM_PAINT)}));
  EXPECT_TRUE(Saw(seenByChild, WM_PAINT));
}

TEST_F(SdlWindowTest, TabFromTheKeyboardIsTakenByTheAcceleratorsAndNotDispatched) {
  // Puts RecordingProcedure in front of the host's procedure, so everything dispatched to the host
  // is recorded.
  hostPrevious = HostWindows().ReplaceProcedure(window, RecordingProcedure);
  WaitForKeyboard();
  PumpSettled();
  // Cleared after settling, so only the Tab press and release are recorded.
  seenByHost.clear();

  ASSERT_TRUE(Xdotool("key Tab"));
  std::vector<int32_t> codes =
      PumpUntil([](const std::vector<int32_t>&) { return Saw(seenByHost, WM_COMMAND); });
  PumpSettled();

  // The pump saw the WM_KEYDOWN, but the host got WM_COMMAND instead of it; the WM_KEYUP still
  // went through.
  EXPECT_TRUE(Contains(codes, static_cast<int32_t>(WM_KEYDOWN)));
  EXPECT_TRUE(Saw(seenByHost, WM_COMMAND));
  EXPECT_FALSE(Saw(seenByHost, WM_KEYDOWN));
  EXPECT_TRUE(Saw(seenByHost, WM_KEYUP));
}

TEST_F(SdlWindowTest, ClosingTheWindowDestroysTheSdlWindow) {
  Uint32 id = SDL_GetWindowID(sdl);

  CloseHostWindow(0);

  // After closing, the handle maps to no SDL window, SDL no longer knows the ID, and
  // SetWindowTopmost on index 0 fails with 0.
  EXPECT_EQ(SdlWindowOf(window), nullptr);
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
  EXPECT_EQ(SetWindowTopmost(0, 1), 0);
}
