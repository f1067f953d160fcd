// The screen and a sprite through Direct3D 9 itself, read back through the
// lockable back buffer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "drawing/drawing.h"
#include "runtime/clocks.h"
#include "screen/device.h"
#include "screen/screen.h"
#include "screen/screen_internal.h"
#include "screen/sprites.h"
#include "window/host.h"
#include "window/win32/win32_host.h"

namespace {
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr char kHostClass[] = "ScreenD3d9TestHost";

// Hands every message to the default procedure; the window only has to exist and hold the screen.
intptr_t HostProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return HostWindows().DefaultProcedure(w, m, wp, lp);
}

class Direct3D9ScreenTest : public testing::Test {
 protected:
  WindowHandle host = nullptr;

  void SetUp() override {
    InstallHostWindowSystem(Win32HostWindows());
    InstallGraphicsDevice(Direct3D9Device());
    InstallSaverClock(Win32Clock());
    ASSERT_NE(InitScreenSystem(), 0);
    // Class and window are made straight through HostWindows, outside the window library's
    // numbered table.
    HostWindows().RegisterWindowClass(WindowClassSpec{kHostClass, 0, HostProcedure, -1, true});
    host = HostWindows().CreateWindowOf(0, kHostClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                        kHeight, nullptr);
    ASSERT_NE(host, nullptr);
    // The screen takes the window's full 64 x 48, the size the sprites below are made at.
    ASSERT_EQ(OpenScreenInWindow(host, 0, 0, kWidth, kHeight, 0, 0, 0, 0), 1);
  }
  void TearDown() override {
    EndScreenSystem();
    if (host) HostWindows().DestroyWindowOf(host);
    HostWindows().UnregisterWindowClass(kHostClass);
  }

  // The back buffer's pixel (blue, green, red), read through a lock of the back buffer.
  static uint32_t BackBufferPixel(int32_t x, int32_t y) {
    D3DLOCKED_RECT locked{};
    // Rows are Pitch bytes apart, which may exceed width times 4, so the offset of (3, 2) is 2 *
    // Pitch + 12.
    EXPECT_EQ(Device().LockRect(ScreenBackBuffer(), &locked, D3DLOCK_READONLY), D3D_OK);
    // 0xFFFFFFFF cannot come from a real read, whose top byte is masked to 0, so a failed lock
    // matches no expected colour.
    if (!locked.pBits) return 0xFFFFFFFFu;
    uint32_t word = 0;
    std::memcpy(&word, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    Device().UnlockRect(ScreenBackBuffer());
    // With the bytes in blue, green, red order, red ends up in bits 16 to 23, as the tests read
    // it.
    return word & 0x00FFFFFFu;
  }

  static void PlotRed(int32_t x, int32_t y) {
    // Draws into sprite 0, which the caller must already have made.
    DrawingContext* context = LockSpriteForDrawing(0);
    ASSERT_NE(BeginSpriteDrawing(context), 0);
    SetDrawingMode(ModeOutline);
    ConvertFrontColour(context, 0x0000FF);
    PlotPixel(context, x, y);
    EndDrawing();
  }
};

TEST_F(Direct3D9ScreenTest, RedShownAtIntensity30ReadsBackAbout30) {
  ClearScreen(0);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 8), nullptr);
  PlotRed(3, 2);
  // Over a black buffer, red at intensity 30 of 255 comes out as 255 * 30 / 255 = 30.
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  uint32_t pixel = BackBufferPixel(3, 2);
  EXPECT_NEAR(static_cast<int>(pixel >> 16), 30, 2);
  EXPECT_LE(pixel & 0xFFFF, 2u);
  // The neighbouring pixel was never plotted and stays at the clear colour 0.
  EXPECT_EQ(BackBufferPixel(4, 2), 0u);
}

TEST_F(Direct3D9ScreenTest, PresentKeepsTheBackBufferForTheNextFrame) {
  ClearScreen(0x00FF00);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 8), nullptr);
  PlotRed(3, 2);
  // Two frames with no clear between them, each blending 30/255 of the sprite over what the last
  // one left.
  for (int frame = 0; frame < 2; ++frame) {
    ShowSprite(0, 0, 0, 30);
    ASSERT_EQ(FlipFrame(), 1);
  }
  uint32_t pixel = BackBufferPixel(3, 2);
  // Red goes 0 to 30 to 30 + 225 * 30 / 255, about 56; green goes 255 to 225 to 225 * 225 / 255,
  // about 199. Both hold only if the first frame's result is still in the back buffer when the
  // second is drawn.
  EXPECT_NEAR(static_cast<int>(pixel >> 16), 56, 2);
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 199, 2);
}

TEST_F(Direct3D9ScreenTest, OpaqueSpriteAtFullIntensityCopiesEveryTexelInPlace) {
  ClearScreen(0xFFFFFF);
  ASSERT_NE(MakeSprite(0, 4, 3, 8), nullptr);
  DrawingContext* context = LockSpriteForDrawing(0);
  ASSERT_NE(BeginSpriteDrawing(context), 0);
  for (int32_t j = 0; j < 3; ++j) {
    for (int32_t i = 0; i < 4; ++i) {
      // Four bytes per texel; bytes 0 and 1 are the blue and green that BackBufferPixel returns in
      // its low two bytes.
      uint8_t* texel = context->pixels + j * context->pitch + i * 4;
      texel[0] = static_cast<uint8_t>(10 * i + 1);
      texel[1] = static_cast<uint8_t>(10 * j + 1);
    }
  }
  EndDrawing();
  // Full intensity, so each texel must land unchanged at (5 + i, 6 + j).
  ShowSprite(0, 5, 6, 255);
  ASSERT_EQ(FlipFrame(), 1);
  // The scan runs one pixel past the sprite on the left and top and beyond it on the right and
  // bottom, where the white clear colour must remain. For example, (6, 7) is texel i = 1, j = 1,
  // expected 0x0B0B.
  for (int32_t y = 5; y < 10; ++y) {
    for (int32_t x = 4; x < 10; ++x) {
      int32_t i = x - 5, j = y - 6;
      bool covered = i >= 0 && i < 4 && j >= 0 && j < 3;
      uint32_t expected =
          covered ? static_cast<uint32_t>((10 * j + 1) << 8 | (10 * i + 1)) : 0x00FFFFFFu;
      EXPECT_EQ(BackBufferPixel(x, y), expected) << x << "," << y;
    }
  }
}
}  // namespace
