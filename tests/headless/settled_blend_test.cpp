// The blend that leaves settled chunks alone against the full blend, side by side
// over thousands of frames of the saver: every frame's back buffer and presented
// picture, with clears, writes through a lock, sprites shown off the screen's
// origin, lost and reset devices and new screen sizes between frames, on each of
// the blend's paths (AVX2, SSE2, bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doubles/recording_device.h"
#include "drawing/drawing.h"
#include "keyboard/keyboard.h"
#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "saver/settings.h"
#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/window.h"

namespace {
constexpr int32_t kIntensity = 30;
constexpr int32_t kFramesPerSize = 1500;

struct Size {
  int32_t width, height;
};
// Rows on and off cache lines, and a part chunk at the end.
const Size kSizes[] = {{160, 90}, {203, 77}, {64, 64}, {311, 121}};

using Picture = std::vector<uint8_t>;  // 4 bytes a pixel, rows without padding

// The colour bytes of pixels of this pitch.
Picture ColoursOf(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  Picture colours(static_cast<size_t>(width) * height * 3);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      std::memcpy(&colours[(static_cast<size_t>(y) * width + x) * 3],
                  pixels + static_cast<size_t>(y) * pitch + x * 4, 3);
    }
  }
  return colours;
}

// Where two pictures first differ, as "pixel x,y"; "none" when they are the same.
std::string FirstDifference(const Picture& seen, const Picture& expected, int32_t width) {
  for (size_t k = 0; k < seen.size() && k < expected.size(); ++k) {
    if (seen[k] != expected[k]) {
      const size_t pixel = k / 3;
      return "pixel " + std::to_string(pixel % width) + "," + std::to_string(pixel / width);
    }
  }
  return seen.size() == expected.size() ? "none" : "sizes";
}

// The sprite's texels, read in a drawing pass that writes nothing.
Picture SpriteTexels() {
  DrawingContext* context = LockSpriteForDrawing(0);
  EXPECT_NE(BeginSpriteDrawing(context), 0);
  Picture texels(static_cast<size_t>(context->width) * context->height * 4);
  for (int32_t y = 0; y < context->height; ++y) {
    std::memcpy(&texels[static_cast<size_t>(y) * context->width * 4],
                context->pixels + static_cast<size_t>(y) * context->pitch,
                static_cast<size_t>(context->width) * 4);
  }
  EndDrawing();
  return texels;
}

class SettledBlendTest : public testing::TestWithParam<BlendPath> {
 protected:
  SaverSession session{};
  RecordingDevice device{MemoryGraphicsDevice()};
  Size size{};
  Picture model;  // the back buffer, as the full blend makes it
  uint32_t seed = 99;

  void SetUp() override { LimitBlendPath(GetParam()); }
  void TearDown() override {
    Stop();
    LimitBlendPath(BlendPath::Avx2);
  }

  uint32_t Random(uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  }

  void Start(Size s) {
    size = s;
    InstallHeadlessBindings(s.width, s.height, 0);
    InstallGraphicsDevice(&device);
    StartProgram({});
    FrameDelay = 0;
    SetUpSaver(&session);
    SeedRandom(static_cast<uint32_t>(s.width));
    model.assign(static_cast<size_t>(s.width) * s.height * 4, 0);
  }
  void Stop() {
    if (size.width == 0) return;
    TearDownSaver(&session);
    EndProgram();
    InstallGraphicsDevice(MemoryGraphicsDevice());
    size = Size{};
  }

  // The sprite laid over the model at (dx, dy) by the full blend.
  void BlendModel(int32_t dx, int32_t dy) {
    const Picture texels = SpriteTexels();
    const int32_t x0 = dx > 0 ? dx : 0, x1 = dx < 0 ? size.width + dx : size.width;
    for (int32_t y = dy > 0 ? dy : 0; y < (dy < 0 ? size.height + dy : size.height); ++y) {
      BlendTexels(&model[(static_cast<size_t>(y) * size.width + x0) * 4],
                  &texels[(static_cast<size_t>(y - dy) * size.width + (x0 - dx)) * 4], x1 - x0,
                  kIntensity);
    }
  }

  void ExpectShownAsModelled() {
    int32_t width = 0, height = 0, pitch = 0;
    const uint8_t* back = MemoryBackBuffer(&width, &height, &pitch);
    ASSERT_TRUE(back);
    const Picture expected = ColoursOf(model.data(), size.width, size.height, size.width * 4);
    ASSERT_EQ(FirstDifference(ColoursOf(back, width, height, pitch), expected, width), "none")
        << "back buffer";
    const uint8_t* shown = MemoryPresentedPicture(&width, &height, &pitch);
    ASSERT_TRUE(shown);
    ASSERT_EQ(FirstDifference(ColoursOf(shown, width, height, pitch), expected, width), "none")
        << "presented picture";
  }

  // What may happen to the screen between two frames.
  void Disturb(int32_t frame) {
    if (frame % 97 == 50) {  // a clear to a colour
      const uint8_t blue = static_cast<uint8_t>(Random(256)), green = 40, red = 200;
      ClearScreen(MakeRgb(red, green, blue));
      for (size_t p = 0; p < model.size(); p += 4) {
        model[p] = blue;
        model[p + 1] = green;
        model[p + 2] = red;
      }
    }
    if (frame % 61 == 30) {  // a pixel written through a lock
      const int32_t x = static_cast<int32_t>(Random(size.width));
      const int32_t y = static_cast<int32_t>(Random(size.height));
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(device.LockRect(ScreenBackBuffer(), &locked, 0), D3D_OK);
      static_cast<uint8_t*>(locked.pBits)[y * locked.Pitch + x * 4 + 1] = 0x77;
      ASSERT_EQ(device.UnlockRect(ScreenBackBuffer()), D3D_OK);
      model[(static_cast<size_t>(y) * size.width + x) * 4 + 1] = 0x77;
    }
    if (frame % 43 == 20) {  // the sprite shown off the origin, and flipped
      const int32_t dx = static_cast<int32_t>(Random(7)) - 3, dy = static_cast<int32_t>(Random(5));
      ShowSprite(0, dx, dy, kIntensity);
      ASSERT_EQ(FlipFrame(), 1);
      BlendModel(dx, dy);
    }
  }
};

TEST_P(SettledBlendTest, EveryFrameAsTheFullBlendMakesIt) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    Start(s);
    for (int32_t frame = 0; frame < kFramesPerSize; ++frame) {
      SCOPED_TRACE(frame);
      ASSERT_NO_FATAL_FAILURE(Disturb(frame));
      // Now and then the device is lost in the frame's flip, and reset: black.
      const bool lost = frame % 211 == 100, notReset = frame % 149 == 70;
      if (lost) {
        device.Fail("TestCooperativeLevel", D3DERR_DEVICELOST);
        device.Fail("TestCooperativeLevel", D3DERR_DEVICELOST);
        device.Fail("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
      } else if (notReset) {
        device.Fail("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
      }
      device.TakeCalls();  // only the failures matter here
      ASSERT_TRUE(RunSaverFrame(&session));
      BlendModel(0, 0);
      if (lost || notReset) std::fill(model.begin(), model.end(), 0);
      ASSERT_NO_FATAL_FAILURE(ExpectShownAsModelled());
    }
    Stop();
  }
}

std::string PathName(const testing::TestParamInfo<BlendPath>& info) {
  return info.param == BlendPath::Avx2 ? "Avx2" : info.param == BlendPath::Sse2 ? "Sse2" : "Plain";
}

INSTANTIATE_TEST_SUITE_P(Paths, SettledBlendTest,
                         testing::Values(BlendPath::Avx2, BlendPath::Sse2, BlendPath::Plain),
                         PathName);
}  // namespace
