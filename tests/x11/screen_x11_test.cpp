// The screen and a sprite on a real display: the back buffer in memory, blended
// as the headless device blends, and shown through the window's surface, only
// the parts that changed; the picture on the display is read back from the X
// server (the graphics binding's reader). What every binding does alike is in
// tests/conformance.
// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on

#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conformance/graphics_binding.h"
#include "drawing/drawing.h"
#include "drawing/pixel_target.h"
#include "runtime/clocks.h"
#include "screen/device.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/host.h"
#include "window/messages.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"

namespace {
// Sizes whose rows are whole chunks of 16 pixels and whose bands of 16 rows are
// whole, or neither: the window's size, read by the helpers below, is the test's
// parameter.
struct ScreenSize {
  int32_t width, height;
};
int32_t screenWidth = 160;
int32_t screenHeight = 96;
constexpr char kHostClass[] = "ScreenX11TestHost";

intptr_t HostProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return HostWindows().DefaultProcedure(w, m, wp, lp);
}

// The display's pixel where the host's window shows the screen, as 0x00RRGGBB,
// read from the X server as a screenshot reads it; -1 when it cannot be read.
int64_t DisplayPixel(WindowHandle host, int32_t x, int32_t y) {
  std::string whyNot;
  const std::vector<uint32_t> shown = ReadShownPicture(host, screenWidth, screenHeight, &whyNot);
  return shown.empty() ? -1 : shown[static_cast<size_t>(y) * screenWidth + x];
}

Visual* VisualOfDisplay() {
  Display* d = X11Display();
  return DefaultVisual(d, DefaultScreen(d));
}

// Bits of 8 that a channel of this mask does not keep.
int BitsLost(unsigned long mask) {
  return std::max(0, 8 - std::popcount(mask));
}

// Where the display differs from the back buffer first, as "x,y", or "none": byte
// for byte on a display of 8 bits a colour, else in the bits the display keeps.
std::string FirstDifferenceFromBackBuffer(WindowHandle host) {
  std::string whyNot;
  const std::vector<uint32_t> shown = ReadShownPicture(host, screenWidth, screenHeight, &whyNot);
  int32_t width = 0, height = 0, pitch = 0;
  const uint8_t* back = MemoryBackBuffer(&width, &height, &pitch);
  if (shown.empty() || !back || width < screenWidth || height < screenHeight) {
    return "no picture read " + whyNot;
  }
  const int lost[3] = {BitsLost(VisualOfDisplay()->blue_mask),
                       BitsLost(VisualOfDisplay()->green_mask),
                       BitsLost(VisualOfDisplay()->red_mask)};
  for (int32_t y = 0; y < screenHeight; ++y) {
    for (int32_t x = 0; x < screenWidth; ++x) {
      const uint32_t word = shown[static_cast<size_t>(y) * screenWidth + x];
      const uint8_t* texel = back + static_cast<size_t>(y) * pitch + x * 4;
      for (int channel = 0; channel < 3; ++channel) {  // blue, green, red as memory holds them
        const uint32_t on = (word >> (8 * channel)) & 0xFF;
        if (on >> lost[channel] != static_cast<uint32_t>(texel[channel]) >> lost[channel]) {
          return std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
  }
  return "none";
}

class X11ScreenTest : public testing::TestWithParam<ScreenSize> {
 protected:
  WindowHandle host = nullptr;

  void SetUp() override {
    screenWidth = GetParam().width;
    screenHeight = GetParam().height;
    std::string problem;
    ASSERT_TRUE(X11Connected() || ConnectX11(&problem)) << problem;
    InstallHostWindowSystem(X11HostWindows());
    InstallGraphicsDevice(X11GraphicsDevice());
    InstallSaverClock(PosixClock());
    ASSERT_NE(InitScreenSystem(), 0);
    HostWindows().RegisterWindowClass(WindowClassSpec{kHostClass, 0, HostProcedure, -1, true});
    host = HostWindows().CreateWindowOf(0, kHostClass, "", WS_POPUP | WS_VISIBLE, 0, 0, screenWidth,
                                        screenHeight, nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(OpenScreenInWindow(host, 0, 0, screenWidth, screenHeight, 0, 0, 0, 0), 1);
  }
  void TearDown() override {
    EndScreenSystem();
    if (host) HostWindows().DestroyWindowOf(host);
    HostWindows().UnregisterWindowClass(kHostClass);
    DispatchX11Events();
  }

  // The back buffer's pixel, read through a lock of the back buffer.
  static uint32_t BackBufferPixel(int32_t x, int32_t y) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(Device().LockRect(ScreenBackBuffer(), &locked, D3DLOCK_READONLY), D3D_OK);
    uint32_t word = 0;
    std::memcpy(&word, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    Device().UnlockRect(ScreenBackBuffer());
    return word & 0x00FFFFFFu;
  }

  static void PlotRed(int32_t x, int32_t y) {
    DrawingContext* context = LockSpriteForDrawing(0);
    ASSERT_NE(BeginSpriteDrawing(context), 0);
    SetDrawingMode(ModeOutline);
    ConvertFrontColour(context, 0x0000FF);
    PlotInTarget(TargetOf(context), x, y);
    EndDrawing();
  }

  // Frames of the saver's kind: two rings drawn on the sprite, shown at 30, flipped.
  static void RingFrames(int32_t frames) {
    for (int32_t i = 1; i <= frames; ++i) {
      ASSERT_NE(BeginSpriteDrawing(LockSpriteForDrawing(0)), 0);
      SetDrawingMode(ModeOutline);
      SetFrontColour(static_cast<RgbColour>(0x102030u * static_cast<uint32_t>(i)) & 0xFFFFFFu);
      DrawCircle(50, 40, 2 * i);
      SetFrontColour(0x00C0FFu);
      DrawCircle(110, 60, 2 * (frames - i + 1));
      EndDrawing();
      ShowSprite(0, 0, 0, 30);
      ASSERT_EQ(FlipFrame(), 1);
    }
  }

  // Frames of the sprite alone, until every chunk has settled (the fourth bytes of
  // cleared pixels too): from then on a frame changes only what a drawing changes.
  static void SettleFrames() {
    for (int32_t frame = 0; frame < 50; ++frame) {
      ShowSprite(0, 0, 0, 30);
      ASSERT_EQ(FlipFrame(), 1);
    }
  }

  // Reads the connection for a while, as the saver's frames do.
  static void PumpEventsFor(int32_t milliseconds) {
    for (int32_t t = 0; t < milliseconds; t += 10) {
      DispatchX11Events();
      usleep(10000);
    }
  }

  // Another client fills a corner of the window in green, as anything drawn
  // behind the screen's back would; true once the server has done it.
  bool PaintCornerGreenFromOutside(int32_t width, int32_t height) {
    Display* other = XOpenDisplay(nullptr);
    if (!other) return false;
    XColor green{};
    green.green = 0xFFFF;
    green.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(other, DefaultColormap(other, DefaultScreen(other)), &green);
    const Window window = X11WindowId(X11WindowOf(host));
    GC gc = XCreateGC(other, window, 0, nullptr);
    XSetForeground(other, gc, green.pixel);
    XFillRectangle(other, window, gc, screenWidth - width, screenHeight - height,
                   static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(other, gc);
    XSync(other, False);
    XCloseDisplay(other);
    return true;
  }

  // Another client uncovers all of the window, as a window going away above it would.
  bool ExposeFromOutside() {
    Display* other = XOpenDisplay(nullptr);
    if (!other) return false;
    XClearArea(other, X11WindowId(X11WindowOf(host)), 0, 0, 0, 0, True);
    XSync(other, False);
    XCloseDisplay(other);
    PumpEventsFor(50);
    return true;
  }
};

TEST_P(X11ScreenTest, RedShownAtIntensity30ReadsBack30) {
  ClearScreen(0);
  ASSERT_NE(MakeSprite(0, screenWidth, screenHeight, 8), nullptr);
  PlotRed(3, 2);
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  EXPECT_EQ(BackBufferPixel(3, 2), 0x1E0000u);  // 255 × 30 / 255
  EXPECT_EQ(BackBufferPixel(4, 2), 0u);
}

TEST_P(X11ScreenTest, TheDisplayShowsTheBackBuffer) {
  ClearScreen(0x204060);
  ASSERT_NE(MakeSprite(0, screenWidth, screenHeight, 8), nullptr);
  SettleFrames();
  RingFrames(40);
  EXPECT_EQ(FirstDifferenceFromBackBuffer(host), "none");
}

// What is drawn on the window behind the screen's back stays where no frame
// changes anything, until the window is exposed: then all is shown again.
TEST_P(X11ScreenTest, OnlyChangedPartsAreShownUntilTheWindowIsExposed) {
  ClearScreen(0);
  ASSERT_NE(MakeSprite(0, screenWidth, screenHeight, 8), nullptr);
  SettleFrames();
  ASSERT_TRUE(PaintCornerGreenFromOutside(20, 12));

  PlotRed(3, 2);
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  EXPECT_EQ(DisplayPixel(host, 3, 2), BackBufferPixel(3, 2)) << "the changed pixel is shown";
  EXPECT_EQ(DisplayPixel(host, screenWidth - 5, screenHeight - 5), 0x00FF00)
      << "an unchanged part is not shown again";

  ASSERT_TRUE(ExposeFromOutside());
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  EXPECT_EQ(FirstDifferenceFromBackBuffer(host), "none");
}

TEST_P(X11ScreenTest, AWindowMadeLargerShowsAllOfThePictureAgain) {
  ClearScreen(0x808080);
  ASSERT_NE(MakeSprite(0, screenWidth, screenHeight, 8), nullptr);
  RingFrames(5);
  HostWindows().SetWindowPosition(host, 0, 0, 0, screenWidth + 40, screenHeight + 30,
                                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  int32_t width = 0;
  for (int attempt = 0; attempt < 100 && width != screenWidth + 40; ++attempt) {
    PumpEventsFor(10);
    width = X11WindowWidth(X11WindowOf(host));
  }
  ASSERT_EQ(width, screenWidth + 40);
  RingFrames(3);
  EXPECT_EQ(FirstDifferenceFromBackBuffer(host), "none");
}

// The saver closes its host window first and the screen later, at the end of the program.
TEST_P(X11ScreenTest, ClosingAfterTheHostWindowIsGoneTouchesNothingOfIt) {
  ASSERT_NE(MakeSprite(0, screenWidth, screenHeight, 8), nullptr);
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  HostWindows().DestroyWindowOf(host);
  host = nullptr;
  CloseScreen();
  EXPECT_EQ(ScreenBackBuffer(), nullptr);
}
// Between frames the back buffer is written whole, after the window has been shown
// all at once: the next frame shows all of the new picture, though it shows only
// what changed.
TEST_P(X11ScreenTest, AClearBetweenFramesIsShownWhole) {
  ClearScreen(0x204060);
  ASSERT_NE(MakeSprite(0, screenWidth, screenHeight, 8), nullptr);
  SettleFrames();
  RingFrames(3);
  ClearScreen(0x80A0C0);
  ShowSprite(0, 0, 0, 30);
  ASSERT_EQ(FlipFrame(), 1);
  EXPECT_EQ(FirstDifferenceFromBackBuffer(host), "none");
  EXPECT_EQ(DisplayPixel(host, screenWidth - 1, screenHeight - 1),
            BackBufferPixel(screenWidth - 1, screenHeight - 1));
}

std::string SizeName(const testing::TestParamInfo<ScreenSize>& size) {
  return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
}
INSTANTIATE_TEST_SUITE_P(Sizes, X11ScreenTest,
                         testing::Values(ScreenSize{160, 96}, ScreenSize{150, 90}), SizeName);
}  // namespace
