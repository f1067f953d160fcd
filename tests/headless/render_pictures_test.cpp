// The renderer runs the real saver: its sprite holds exactly the rings that
// the saver's order of random draws, radii and colours gives, drawn with the
// drawing module onto an opaque black picture, and its screen follows that
// sprite by a blend of 30/255 per frame, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/drawing.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "render_run.h"
#include "render_test_files.h"
#include "runtime/memory/virtual_clock.h"
#include "saver/saver.h"

namespace {
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kRingCount = 40;  // half the diagonal of 64 x 48
constexpr int32_t kRadiusStep = 2;
constexpr int32_t kFrames = 50;  // one whole sequence and ten frames of the next
constexpr uint32_t kSeed = 2024;

struct Rings {
  int32_t x, y, x2;
  RgbColour c1, c2;
};

RgbColour DrawnColour() {
  int32_t blue = RandomUpTo(255);
  int32_t green = RandomUpTo(255);
  int32_t red = RandomUpTo(255);
  return MakeRgb(red, green, blue);
}

Rings DrawnRings() {
  Rings r{};
  r.x = RandomUpTo(kWidth);
  r.y = RandomUpTo(kHeight);
  r.x2 = r.x + RandomUpTo(2);
  r.c1 = DrawnColour();
  r.c2 = DrawnColour();
  return r;
}

void DrawOnTexels(std::vector<uint8_t>& texels, const Rings& r, int32_t i) {
  DrawingContext* context = CreateDrawingContext(OutputFourBytesB);
  context->pixels = texels.data();
  context->pitch = kWidth * 4;
  context->width = kWidth;
  context->height = kHeight;
  context->outputData.returnPixelAddress = 1;
  ASSERT_NE(BeginSpriteDrawing(context), 0);
  SetDrawingMode(ModeOutline);
  SetFrontColour(r.c1);
  DrawCircle(r.x, r.y, i * kRadiusStep);
  SetFrontColour(r.c2);
  DrawCircle(r.x2, r.y, (kRingCount - i + 1) * kRadiusStep);
  EndDrawing();
}

// One frame's blend of a screen byte towards the sprite's opaque texel:
// S × a + D × (1 − a) rounded to nearest, a = 30/255.
uint8_t BlendedAtThirty(uint32_t sprite, uint32_t screen) {
  constexpr uint32_t kFull = 255 * 255, kAlpha = 255 * 30;
  return static_cast<uint8_t>((sprite * kAlpha + screen * (kFull - kAlpha) + kFull / 2) / kFull);
}

std::vector<uint8_t> RgbOf(const std::vector<uint8_t>& texels) {
  std::vector<uint8_t> rgb;
  for (size_t k = 0; k < texels.size(); k += 4) {
    rgb.insert(rgb.end(), {texels[k + 2], texels[k + 1], texels[k]});
  }
  return rgb;
}

class RenderedPicturesTest : public testing::Test {
 protected:
  void SetUp() override { folder = MakeScratchFolder(); }
  void TearDown() override { RemoveScratchFolder(folder); }
  std::string folder;
};
}  // namespace

TEST_F(RenderedPicturesTest, SpriteHoldsTheSaversRingsAndTheScreenFollowsIt) {
  RenderOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.seeded = true;
  o.seed = kSeed;
  o.frames = kFrames;
  o.spriteFile = folder + "/sprite.ppm";
  o.screenFile = folder + "/screen.png";
  o.parameters = {"-delay=", "9"};
  std::string error;
  const uint64_t paused = VirtualPausedMilliseconds();
  ASSERT_EQ(RenderPictures(o, false, &error), kRenderDone) << error;
  // One keyboard sample and one virtual pause of the parameters' delay per frame.
  EXPECT_EQ(ScriptedKeyboardReads(), kFrames);
  EXPECT_EQ(VirtualPausedMilliseconds() - paused, kFrames * 9u);
  const Picture sprite = DecodePicture(o.spriteFile);
  const Picture screen = DecodePicture(o.screenFile);
  ASSERT_EQ(sprite.width, kWidth);
  ASSERT_EQ(sprite.height, kHeight);
  ASSERT_EQ(screen.width, kWidth);
  ASSERT_EQ(screen.height, kHeight);

  // Opaque black texels, blue-green-red-alpha; the screen starts black.
  std::vector<uint8_t> texels(kWidth * kHeight * 4, 0);
  for (size_t k = 3; k < texels.size(); k += 4) texels[k] = 0xFF;
  std::vector<uint8_t> shown(kWidth * kHeight * 3, 0);
  SeedRandom(kSeed);
  Rings rings{};
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    const int32_t i = frame % kRingCount + 1;
    if (i == 1) rings = DrawnRings();
    DrawOnTexels(texels, rings, i);
    const std::vector<uint8_t> target = RgbOf(texels);
    for (size_t k = 0; k < shown.size(); ++k) shown[k] = BlendedAtThirty(target[k], shown[k]);
  }
  EXPECT_EQ(sprite.rgb, RgbOf(texels));

  // Byte for byte: an intensity of 29 or 31 would be off by a level or more
  // wherever a ring was shown.
  EXPECT_EQ(screen.rgb, shown);
}

TEST_F(RenderedPicturesTest, NoFramesLeaveTheBlackPicturesOfSetUp) {
  RenderOptions o;
  o.width = 5;
  o.height = 3;
  o.frames = 0;
  o.spriteFile = folder + "/sprite.png";
  o.screenFile = folder + "/screen.ppm";
  std::string error;
  ASSERT_EQ(RenderPictures(o, false, &error), kRenderDone) << error;
  const std::vector<uint8_t> black(5 * 3 * 3, 0);
  EXPECT_EQ(DecodePicture(o.spriteFile).rgb, black);
  EXPECT_EQ(DecodePicture(o.screenFile).rgb, black);
}

TEST_F(RenderedPicturesTest, AnUnwritablePictureFailsBeforeAnyFrameAndLeavesNothing) {
  WriteWholeFile(folder + "/plain", "x");
  RenderOptions o;
  o.width = 8;
  o.height = 8;
  o.frames = 3;
  o.screenFile = folder + "/screen.png";
  o.spriteFile = folder + "/plain/sprite.png";
  std::string error;
  const uint64_t paused = VirtualPausedMilliseconds();
  EXPECT_EQ(RenderPictures(o, false, &error), kRenderWriteFailed);
  EXPECT_EQ(VirtualPausedMilliseconds(), paused);
  EXPECT_NE(error.find("plain/sprite.png"), std::string::npos) << error;
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"plain"});
}
