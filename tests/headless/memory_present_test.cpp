// The headless device over many frames of the saver's display, a changing sprite
// laid over the screen at intensity 30 and flipped, with the back buffer also
// cleared, locked, drawn on in part and presented in part between frames: the back
// buffer and the presented picture against a plain model of the blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawing/drawing.h"
#include "runtime/memory/virtual_clock.h"
#include "saver/memory/headless_bindings.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/memory/memory_host.h"
#include "window/messages.h"

namespace {
constexpr int32_t kWidth = 37;  // rows that do not start on a cache line
constexpr int32_t kHeight = 9;
constexpr int32_t kFrames = 300;
constexpr uint32_t kOpaque = 8;  // MakeSprite flag: no transparent colour
constexpr int32_t kIntensity = 30;

using Picture = std::vector<uint8_t>;  // kWidth × kHeight pixels of 4 bytes

uint8_t Blended(uint32_t source, uint32_t destination, uint32_t alpha) {
  const uint32_t full = 255 * 255;
  return static_cast<uint8_t>((source * alpha + destination * (full - alpha) + full / 2) / full);
}

// The texels of the sprite at (dx, dy) laid over the screen: colour bytes only, as
// the fourth byte of an X8R8G8B8 target is left undefined.
void BlendModel(Picture* screen, const Picture& texels, int32_t dx, int32_t dy) {
  for (int32_t y = std::max(dy, 0); y < std::min(kHeight, kHeight + dy); ++y) {
    for (int32_t x = std::max(dx, 0); x < std::min(kWidth, kWidth + dx); ++x) {
      uint8_t* pixel = screen->data() + (y * kWidth + x) * 4;
      const uint8_t* texel = texels.data() + ((y - dy) * kWidth + (x - dx)) * 4;
      for (int32_t c = 0; c < 3; ++c) pixel[c] = Blended(texel[c], pixel[c], texel[3] * kIntensity);
    }
  }
}

// The colour bytes of a picture in the device's layout.
Picture ColoursOf(const uint8_t* pixels, int32_t pitch) {
  Picture picture(kWidth * kHeight * 4, 0);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      std::memcpy(&picture[(y * kWidth + x) * 4], pixels + y * pitch + x * 4, 3);
    }
  }
  return picture;
}

Picture ColoursOf(const Picture& model) {
  return ColoursOf(model.data(), kWidth * 4);
}

Picture BackBuffer() {
  int32_t pitch = 0;
  const uint8_t* pixels = MemoryBackBuffer(nullptr, nullptr, &pitch);
  return ColoursOf(pixels, pitch);
}

Picture Presented() {
  int32_t pitch = 0;
  const uint8_t* pixels = MemoryPresentedPicture(nullptr, nullptr, &pitch);
  return pixels ? ColoursOf(pixels, pitch) : Picture{};
}

class MemoryPresentTest : public testing::Test {
 protected:
  uint32_t seed = 7;

  void SetUp() override {
    InstallHeadlessBindings(kWidth, kHeight, 0);
    ASSERT_NE(InitScreenSystem(), 0);
    WindowClassSpec hostClass{"PresentTestHost", 0, HostProcedure, -1, true};
    ASSERT_TRUE(HostWindows().RegisterWindowClass(hostClass));
    WindowHandle host = HostWindows().CreateWindowOf(
        0, "PresentTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr);
    ASSERT_EQ(OpenScreenInWindow(host, 0, 0, kWidth, kHeight, 0, 0, 0, 0), 1);
    ASSERT_NE(MakeSprite(0, kWidth, kHeight, kOpaque), nullptr);
  }
  void TearDown() override {
    EndScreenSystem();
    ResetMemoryHostWindows();
  }

  static intptr_t HostProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return HostWindows().DefaultProcedure(w, m, wp, lp);
  }

  uint32_t Random(uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  }

  // A few texels get new colours, one in four translucent; texels mirrors the sprite.
  void RepaintSomeTexels(Picture* texels) {
    DrawingContext* context = LockSpriteForDrawing(0);
    ASSERT_NE(BeginSpriteDrawing(context), 0);
    for (int32_t n = 0; n < 6; ++n) {
      const int32_t x = static_cast<int32_t>(Random(kWidth));
      const int32_t y = static_cast<int32_t>(Random(kHeight));
      uint8_t texel[4] = {static_cast<uint8_t>(Random(256)), static_cast<uint8_t>(Random(256)),
                          static_cast<uint8_t>(Random(256)), 255};
      if (Random(4) == 0) texel[3] = static_cast<uint8_t>(Random(256));
      std::memcpy(context->pixels + y * context->pitch + x * 4, texel, 4);
      MarkPixelsWritten(context, context->pixels + y * context->pitch + x * 4, 4);
      std::memcpy(&(*texels)[(y * kWidth + x) * 4], texel, 4);
    }
    EndDrawing();
  }
};

TEST_F(MemoryPresentTest, BackBufferAndPresentedPictureFollowThePlainBlendFrameAfterFrame) {
  GraphicsDevice& device = Device();
  Picture texels(kWidth * kHeight * 4, 0), screen(kWidth * kHeight * 4, 0), shown;
  for (int32_t p = 0; p < kWidth * kHeight; ++p) texels[p * 4 + 3] = 255;  // opaque black
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    SCOPED_TRACE(frame);
    RepaintSomeTexels(&texels);
    if (frame % 37 == 5) {  // the whole back buffer written
      ClearScreen(0);
      std::fill(screen.begin(), screen.end(), 0);
    }
    if (frame % 29 == 7) {  // one pixel written through a lock
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(device.LockRect(ScreenBackBuffer(), &locked, 0), D3D_OK);
      static_cast<uint8_t*>(locked.pBits)[locked.Pitch * 4 + 12] = 0x99;
      ASSERT_EQ(device.UnlockRect(ScreenBackBuffer()), D3D_OK);
      screen[(4 * kWidth + 3) * 4] = 0x99;
    }
    const int32_t dx = frame % 11 == 3 ? 2 : 0, dy = frame % 11 == 3 ? -1 : 0;
    ShowSprite(0, dx, dy, kIntensity);
    BlendModel(&screen, texels, dx, dy);
    if (frame % 3 == 0 && !shown.empty()) {  // the next frame drawn, not yet flipped
      ASSERT_EQ(Presented(), ColoursOf(shown));
    }
    ASSERT_EQ(BackBuffer(), ColoursOf(screen));

    if (frame % 13 == 4) {  // the left half of the rows 2 to 4 presented
      EndSceneIfOpen();
      const WindowRect part{0, 2, kWidth / 2, 5};
      ASSERT_EQ(device.Present(ScreenDevice(), &part, nullptr), D3D_OK);
      for (int32_t y = part.top; y < part.bottom; ++y) {
        std::memcpy(&shown[y * kWidth * 4], &screen[y * kWidth * 4], part.right * 4);
      }
    } else {
      ASSERT_EQ(FlipFrame(), 1);
      shown = screen;
    }
    if (frame % 3 == 1) {  // read as soon as it is shown
      ASSERT_EQ(Presented(), ColoursOf(shown));
    }
    ASSERT_EQ(BackBuffer(), ColoursOf(screen));
  }
}
}  // namespace
