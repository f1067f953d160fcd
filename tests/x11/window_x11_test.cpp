// The window library through the SDL window system on a real display: what only
// SDL has. What every window system does is in the window-system suite.
#include <gtest/gtest.h>

#include "sdl_display.h"
#include "window/host.h"
#include "window/messages.h"
#include "window/sdl/sdl_host.h"
#include "window/sdl/sdl_window.h"
#include "window/window.h"

namespace {
std::vector<uint32_t> seenByChild;
intptr_t ChildProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  seenByChild.push_back(message);
  return HostWindows().DefaultProcedure(window, message, wParam, lParam);
}

bool Saw(const std::vector<uint32_t>& messages, uint32_t message) {
  for (uint32_t m : messages) {
    if (m == message) return true;
  }
  return false;
}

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
    seenByChild.clear();
  }

  void PushWindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&event);
  }
};
}  // namespace

// Where it is, its size and its place on top are in the window-system suite.
TEST_F(SdlWindowTest, TheSaversSdlWindowIsBorderlessShownAndAlwaysOnTop) {
  PumpSettled();

  Uint32 flags = SDL_GetWindowFlags(sdl);
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
}

TEST_F(SdlWindowTest, TheMousePointerIsHiddenAndTheScreenMayBlank) {
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlWindowTest, AnExposedWindowIsErasedAndPaintedWithItsChildren) {
  WindowHandle child = HostWindows().CreateWindowOf(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0,
                                                    width, height, window);
  ASSERT_NE(child, nullptr);
  HostWindows().ReplaceProcedure(child, ChildProcedure);
  EXPECT_EQ(SdlWindowOf(child), sdl);
  PumpSettled();
  seenByChild.clear();
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);

  std::vector<int32_t> codes = PumpSettled();

  EXPECT_EQ(codes, (std::vector<int32_t>{static_cast<int32_t>(WM_PAINT), EventRepaint,
                                         static_cast<int32_t>(WM_PAINT)}));
  EXPECT_TRUE(Saw(seenByChild, WM_PAINT));
}

TEST_F(SdlWindowTest, ClosingTheWindowDestroysTheSdlWindow) {
  Uint32 id = SDL_GetWindowID(sdl);

  CloseHostWindow(0);

  EXPECT_EQ(SdlWindowOf(window), nullptr);
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
  EXPECT_EQ(SetWindowTopmost(0, 1), 0);
}
