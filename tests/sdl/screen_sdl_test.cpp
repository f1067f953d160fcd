// The screen and a sprite through the SDL renderer on a real display, with the
// OpenGL renderer (Mesa's on Xvfb) and with SDL's software renderer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing/drawing.h"
#include "saver/clocks.h"
#include "screen/device.h"
#include "screen/screen.h"
#include "screen/screen_internal.h"
#include "screen/sprites.h"
#include "window/host.h"
#include "window/messages.h"
#include "window/sdl/sdl_host.h"
#include "window/sdl/sdl_window.h"

namespace {
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr char kHostClass[] = "ScreenSdlTestHost";

// Passes every message to the default procedure; the host class needs a procedure, but these tests
// handle no messages themselves.
intptr_t HostProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return HostWindows().DefaultProcedure(w, m, wp, lp);
}

// The red, green and blue of a pixel of the display, as a screenshot shows it.
bool DisplayPixel(int32_t x, int32_t y, int* red, int* green, int* blue) {
  // Runs ImageMagick's import to crop the single root-window pixel at (x, y) and print it as text;
  // its error output is thrown away.
  std::string command = "import -window root -crop 1x1+" + std::to_string(x) + "+" +
                        std::to_string(y) + " -depth 8 txt:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[256];
  bool found = false;
  // Reads every line, and each one holding a hash followed by three two-digit hex values sets red,
  // green and blue; found stays false if popen worked but printed no such line.
  while (std::fgets(line, sizeof line, pipe)) {
    const char* hash = std::strchr(line, '#');
    if (hash && std::sscanf(hash, "#%2x%2x%2x", red, green, blue) == 3) found = true;
  }
  pclose(pipe);
  return found;
}

// The test parameter is an SDL render driver name; SetUp asks for it through a hint and skips,
// rather than fails, when SDL chose another renderer.
class SdlScreenTest : public testing::TestWithParam<const char*> {
 protected:
  WindowHandle host = nullptr;

  void SetUp() override {
    // The hint must be set before the screen opens, since it only affects renderers created after
    // it.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, GetParam());
    InstallHostWindowSystem(SdlHostWindows());
    InstallGraphicsDevice(SdlGraphicsDevice());
    InstallSaverClock(PosixClock());
    ASSERT_NE(InitScreenSystem(), 0);
    HostWindows().RegisterWindowClass(WindowClassSpec{kHostClass, 0, HostProcedure, -1, true});
    host = HostWindows().CreateWindowOf(0, kHostClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                        kHeight, nullptr);
    ASSERT_NE(host, nullptr);
    // The screen covers the whole 64 by 48 host window; 1 means it opened.
    ASSERT_EQ(OpenScreenInWindow(host, 0, 0, kWidth, kHeight, 0, 0, 0, 0), 1);
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(SdlWindowOf(host)), &info), 0);
    // info.name is the renderer SDL actually created, which is compared with the one asked for.
    if (std::strcmp(info.name, GetParam()) != 0) {
      GTEST_SKIP() << GetParam() << " renderer not available, got " << info.name;
    }
  }
  void TearDown() override {
    EndScreenSystem();
    // host is nullptr when a test has already destroyed it.
    if (host) HostWindows().DestroyWindowOf(host);
    HostWindows().UnregisterWindowClass(kHostClass);
    // Drops anything still queued, such as pushed render reset events, so none of it leaks into
    // the next test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // The back buffer's pixel, read through a lock of the back buffer.
  static uint32_t BackBufferPixel(int32_t x, int32_t y) {
    // Locks the buffer read-only and copies the four bytes at column x of row y; Pitch is the row
    // length in bytes and may exceed four times the width.
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(Device().LockRect(ScreenBackBuffer(), &locked, D3DLOCK_READONLY), D3D_OK);
    uint32_t word = 0;
    std::memcpy(&word, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    Device().UnlockRect(ScreenBackBuffer());
    // The top byte is masked off, so only the 24 colour bits are compared.
    return word & 0x00FFFFFFu;
  }

  static void PlotRed(int32_t x, int32_t y) {
    // Draws into sprite 0's surface: one outline pixel at (x, y) from 0x0000FF passed through
    // ConvertFrontColour, which the tests below find in the red byte of the back buffer.
    DrawingContext* context = LockSpriteForDrawing(0);
    ASSERT_NE(BeginSpriteDrawing(context), 0);
    SetDrawingMode(ModeOutline);
    ConvertFrontColour(context, 0x0000FF);
    PlotPixel(context, x, y);
    EndDrawing();
  }
};

TEST_P(SdlScreenTest, RedShownAtIntensity30ReadsBackAbout30) {
  ClearScreen(0);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 8), nullptr);
  PlotRed(3, 2);
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  uint32_t pixel = BackBufferPixel(3, 2);
  // Red must be within 2 of 30; green and blue, read together as the low 16 bits, at most 2; the
  // neighbouring pixel stays black.
  EXPECT_NEAR(static_cast<int>(pixel >> 16), 30, 2);
  EXPECT_LE(pixel & 0xFFFF, 2u);
  EXPECT_EQ(BackBufferPixel(4, 2), 0u);
}

TEST_P(SdlScreenTest, PresentKeepsTheBackBufferAndShowsItOnTheDisplay) {
  ClearScreen(0x00FF00);  // green everywhere, to be faded towards the black sprite
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 8), nullptr);
  PlotRed(3, 2);
  for (int frame = 0; frame < 2; ++frame) {
    ShowSprite(0, 0, 0, 30);
    ASSERT_EQ(FlipFrame(), 1);
  }
  uint32_t pixel = BackBufferPixel(3, 2);
  EXPECT_NEAR(static_cast<int>(pixel >> 16), 56, 2);           // 30, then 30 + 225 × 30 / 255
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 199, 2);  // 255 × (225/255)²
  int red = -1, green = -1, blue = -1;
  // Up to 100 tries, 20 ms apart, for the display to show the new red; SDL_PumpEvents keeps the
  // window serviced between screenshots.
  for (int attempt = 0; attempt < 100; ++attempt) {
    SDL_PumpEvents();
    if (DisplayPixel(3, 2, &red, &green, &blue) && std::abs(red - 56) <= 2) break;
    SDL_Delay(20);
  }
  EXPECT_NEAR(red, 56, 2);
  EXPECT_NEAR(green, 199, 2);
}

TEST_P(SdlScreenTest, TargetsResetBlacksTheBackBufferAndShowingGoesOn) {
  ClearScreen(0xFFFFFF);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 8), nullptr);
  PlotRed(3, 2);
  SDL_Event event{};
  event.type = SDL_RENDER_TARGETS_RESET;
  // The reset event is queued before the flip, so FlipFrame itself meets it; the back buffer then
  // reads black even though it was cleared white.
  SDL_PushEvent(&event);
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_EQ(BackBufferPixel(10, 10), 0u);
  // The sprite's texture still holds its red pixel, so showing it at full intensity 255 gives pure
  // red.
  ShowSprite(0, 0, 0, 255);
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_EQ(BackBufferPixel(3, 2), 0xFF0000u);
}

TEST_P(SdlScreenTest, DeviceResetIsLostThenResetWithTexturesRestored) {
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 8), nullptr);
  PlotRed(3, 2);
  ShowSprite(0, 0, 0, 255);
  ASSERT_EQ(FlipFrame(), 1);
  SDL_Event event{};
  event.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&event);
  // After the device reset the back buffer reads black at the sprite's pixel; showing the sprite
  // again brings back its red, so its texture survived the reset.
  EXPECT_EQ(FlipFrame(), 1);  // lost, then ready to be reset within the wait
  EXPECT_EQ(BackBufferPixel(3, 2), 0u);
  ShowSprite(0, 0, 0, 255);
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_EQ(BackBufferPixel(3, 2), 0xFF0000u);
}

// The saver closes its host window first and the screen later, at the end of the program.
TEST_P(SdlScreenTest, ClosingAfterTheHostWindowIsGoneTouchesNothingOfIt) {
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 8), nullptr);
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  // host is set to nullptr so TearDown does not destroy the window a second time.
  HostWindows().DestroyWindowOf(host);
  host = nullptr;
  CloseScreen();
  EXPECT_EQ(ScreenBackBuffer(), nullptr);
}

// Each test runs once with the opengl renderer and once with the software one.
INSTANTIATE_TEST_SUITE_P(Renderers, SdlScreenTest, testing::Values("opengl", "software"));
}  // namespace
