// Sprites made, drawn on and shown by the screen logic over the headless device:
// the pictures they leave in the back buffer. How the device itself blends and
// presents is checked on every binding by tests/conformance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "doubles/recording_device.h"
#include "drawing/drawing.h"
#include "drawing/pixel_target.h"
#include "picture_words.h"
#include "runtime/memory/virtual_clock.h"
#include "saver/memory/headless_bindings.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/memory/memory_host.h"
#include "window/messages.h"

namespace {
// Each sprite here is made at the screen's full size, so one shown at (0,0) covers every pixel of
// the back buffer.
constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;
constexpr uint32_t kOpaque = 8;  // MakeSprite flag: no transparent colour
// RgbColour keeps red in its lowest byte, the reverse of the back buffer's word: kRed drawn reads
// 0xFFFF0000 as a texel and 0x00FF0000 from Pixel.
constexpr RgbColour kRed = 0x0000FF;
constexpr RgbColour kWhite = 0xFFFFFF;

class SpriteDisplayTest : public testing::Test {
 protected:
  WindowHandle host = nullptr;

  void SetUp() override {
    InstallHeadlessBindings(kWidth, kHeight, 0);
    ASSERT_NE(InitScreenSystem(), 0);
    WindowClassSpec hostClass{"SpriteTestHost", 0, DefaultHostProcedure, -1, true};
    ASSERT_TRUE(HostWindows().RegisterWindowClass(hostClass));
    host = HostWindows().CreateWindowOf(0, "SpriteTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                        kWidth, kHeight, nullptr);
    ASSERT_NE(host, nullptr);
    // The screen is opened inside a host window the test makes itself, which must exist first.
    ASSERT_EQ(OpenScreenInWindow(host, 0, 0, kWidth, kHeight, 0, 0, 0, 0), 1);
  }
  void TearDown() override {
    // The screen system is ended before the host is reset, so it closes down while its window
    // still exists.
    EndScreenSystem();
    ResetMemoryHostWindows();
  }

  static intptr_t DefaultHostProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return HostWindows().DefaultProcedure(w, m, wp, lp);
  }

  // The back buffer's pixel as a word: blue in bits 0-7, green 8-15, red 16-23.
  static uint32_t Pixel(int32_t x, int32_t y) {
    int32_t pitch = 0;
    const uint8_t* pixels = MemoryBackBuffer(nullptr, nullptr, &pitch);
    uint32_t word;
    std::memcpy(&word, pixels + static_cast<size_t>(y) * pitch + x * 4, 4);
    // The fourth byte is masked off, so only colour is compared.
    return word & 0x00FFFFFFu;
  }
  static uint32_t Red(int32_t x, int32_t y) { return (Pixel(x, y) >> 16) & 0xFF; }

  static std::vector<uint32_t> Picture(const uint8_t* pixels, int32_t pitch) {
    return PictureWords(pixels, pitch, kWidth, kHeight);
  }
  static std::vector<uint32_t> BackBuffer() {
    int32_t pitch = 0;
    const uint8_t* pixels = MemoryBackBuffer(nullptr, nullptr, &pitch);
    return Picture(pixels, pitch);
  }

  // Every texel of the sprite, read through a drawing lock, as 32-bit words.
  static std::vector<uint32_t> Texels(ObjectNumber number) {
    DrawingContext* context = LockSpriteForDrawing(number);
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_NE(BeginSpriteDrawing(context), 0);
    std::vector<uint32_t> texels;
    for (int32_t y = 0; y < context->height; ++y) {
      for (int32_t x = 0; x < context->width; ++x) {
        uint32_t word;
        // Whole words are kept, fourth byte included, so the tests can tell opaque (0xFF) from
        // transparent (0x00) texels.
        std::memcpy(&word, context->pixels + static_cast<size_t>(y) * context->pitch + x * 4, 4);
        texels.push_back(word);
      }
    }
    EndDrawing();
    return texels;
  }

  // A drawing pass that plots one pixel in the saver's mode.
  static void PlotOne(ObjectNumber number, int32_t x, int32_t y, RgbColour colour) {
    DrawingContext* context = LockSpriteForDrawing(number);
    ASSERT_NE(BeginSpriteDrawing(context), 0);
    SetDrawingMode(ModeOutline);
    ConvertFrontColour(context, colour);
    PlotInTarget(TargetOf(context), x, y);
    EndDrawing();
  }
};

// Flag 8 fills the sprite with opaque black, so showing it at full intensity 255 turns the white
// screen entirely black.
TEST_F(SpriteDisplayTest, SpriteWithFlag8IsOpaqueBlack) {
  ClearScreen(kWhite);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, kOpaque), nullptr);
  EXPECT_EQ(Texels(0), std::vector<uint32_t>(kWidth * kHeight, 0xFF000000u));
  ShowSprite(0, 0, 0, 255);
  EXPECT_EQ(BackBuffer(), std::vector<uint32_t>(kWidth * kHeight, 0));
}

// Without flag 8 every texel has a zero fourth byte, so showing it even at 255 leaves the white
// screen as it was.
TEST_F(SpriteDisplayTest, SpriteWithoutFlag8IsTransparent) {
  ClearScreen(kWhite);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, 0), nullptr);
  EXPECT_EQ(Texels(0), std::vector<uint32_t>(kWidth * kHeight, 0x00000000u));
  ShowSprite(0, 0, 0, 255);
  EXPECT_EQ(BackBuffer(), std::vector<uint32_t>(kWidth * kHeight, 0x00FFFFFFu));
}

// Drawing a red circle of radius 3 at (8,4) keeps every texel's fourth byte at 0xFF and leaves
// more than 8 texels exactly red.
TEST_F(SpriteDisplayTest, DrawingPassLeavesTheSpriteOpaque) {
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, kOpaque), nullptr);
  DrawingContext* context = LockSpriteForDrawing(0);
  ASSERT_NE(BeginSpriteDrawing(context), 0);
  SetDrawingMode(ModeOutline);
  SetFrontColour(kRed);
  DrawCircle(8, 4, 3);
  EndDrawing();
  int32_t red = 0;
  for (uint32_t texel : Texels(0)) {
    EXPECT_EQ(texel >> 24, 0xFFu);
    red += texel == 0xFFFF0000u;
  }
  EXPECT_GT(red, 8);
}

// Each display at intensity 30 moves a pixel 30/255 of the way to the sprite, so the screen's
// white red channel keeps 225/255 of its distance from black per flip.
TEST_F(SpriteDisplayTest, TwentyDisplaysLeaveAboutEightPercentOfTheDifference) {
  ClearScreen(kWhite);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, kOpaque), nullptr);
  PlotOne(0, 5, 5, kWhite);
  for (int i = 0; i < 20; ++i) {
    ShowSprite(0, 0, 0, 30);
    ASSERT_EQ(FlipFrame(), 1);
  }
  // 255 times 0.882 to the 20th power; the 1.5 tolerance absorbs rounding at each of the 20 steps.
  const double remaining = 255.0 * std::pow(225.0 / 255.0, 20);  // about 20.8
  EXPECT_NEAR(Red(0, 0), remaining, 1.5);
  EXPECT_EQ(Pixel(5, 5), 0x00FFFFFFu);  // an unchanged sprite pixel stays reached
}

// The memory device's objects pass through the recording device unchanged, so
// that it may stand in front of it for one test and step aside at the end.
TEST_F(SpriteDisplayTest, ResetDeviceKeepsSpritesAndBlacksTheBackBuffer) {
  // Queued failures make the flip see a lost device, then one that needs a reset, so exactly one
  // Reset follows.
  RecordingDevice device(MemoryGraphicsDevice());
  InstallGraphicsDevice(&device);
  ClearScreen(kWhite);
  ASSERT_NE(MakeSprite(0, kWidth, kHeight, kOpaque), nullptr);
  PlotOne(0, 2, 2, kRed);
  device.Fail("TestCooperativeLevel", D3DERR_DEVICELOST);
  device.Fail("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_EQ(device.CallsStartingWith("Reset"), std::vector<std::string>{"Reset"});
  // After the reset the back buffer is black, though it was cleared to white.
  EXPECT_EQ(Pixel(0, 0), 0u);
  ShowSprite(0, 0, 0, 255);
  EXPECT_EQ(Pixel(2, 2), 0x00FF0000u);
  EXPECT_EQ(FlipFrame(), 1);
  // The device is local, so the bare memory device is installed again before it goes.
  InstallGraphicsDevice(MemoryGraphicsDevice());
}

// The flip still returns 1 after Present fails, but nothing is presented and the second flip makes
// no Present call at all.
TEST_F(SpriteDisplayTest, FailedPresentLeavesTheScreenUnusable) {
  RecordingDevice device(MemoryGraphicsDevice());
  InstallGraphicsDevice(&device);
  device.Fail("Present", D3DERR_DEVICELOST);
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_EQ(MemoryPresentCount(), 0);
  EXPECT_EQ(FlipFrame(), 1);
  EXPECT_EQ(MemoryPresentCount(), 0);
  EXPECT_EQ(device.CallsStartingWith("Present").size(), 1u);
  InstallGraphicsDevice(MemoryGraphicsDevice());
}
}  // namespace
