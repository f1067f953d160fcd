// Drawing passes: the fresh context, the drawing mode, the lazy colour
// conversion and the order of the output's hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/drawing.h"
#include "drawing_target.h"
#include "runtime/heap.h"

namespace {
using namespace drawing_test;

// Hook calls in the order they ran, as text such as "stop" or "release 1"; SetUp clears it so each
// test starts with none.
std::vector<std::string> events;
DrawingContext* hookedContext;

void RecordStop(DrawingContext* context) {
  events.push_back("stop");
  hookedContext = context;
}

// Writes changed into the text, so "release 1" after a drawn pass can be told from "release 0"
// after a failed start.
void RecordRelease(DrawingContext* context, int32_t changed) {
  events.push_back("release " + std::to_string(changed));
  hookedContext = context;
}

// TearDown ends any pass a test left open; an EndDrawing with no pass is expected to do nothing.
class DrawingPass : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    hookedContext = nullptr;
  }
  void TearDown() override { EndDrawing(); }
};

struct FreshCase {
  int32_t outputFlags;
  int32_t bytesPerPixel;
  bool bottomUp;
};

TEST_F(DrawingPass, FreshContextFollowsOutputFlags) {
  // Each row pairs output flags with the pixel size and row order a fresh context must show; only
  // 0x8040 is expected to be bottom-up.
  const FreshCase cases[] = {{64, 4, false}, {0, 3, false}, {0x20, 4, false}, {0x8040, 4, true}};
  for (const FreshCase& c : cases) {
    SCOPED_TRACE(c.outputFlags);
    DrawingContext* context = CreateDrawingContext(c.outputFlags);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CurrentDrawingPass(), context);
    EXPECT_EQ(context->outputFlags, c.outputFlags);
    EXPECT_EQ(context->bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(context->bottomUp != 0, c.bottomUp);
    EXPECT_EQ(context->modeFlags, 0);
    EXPECT_EQ(context->frontColour, 0xFFFFFFFFu);
    EXPECT_EQ(context->backColour, 0xFF000000u);
    // The last-converted colours start at 0, so a first colour of 0 looks already converted (see
    // FirstColourZeroIsNeverConverted).
    EXPECT_EQ(context->lastFrontColour, 0u);
    EXPECT_EQ(context->lastBackColour, 0u);
    const int32_t cached[] = {context->frontRed,   context->frontGreen, context->frontBlue,
                              context->frontAlpha, context->backRed,    context->backGreen,
                              context->backBlue,   context->backAlpha};
    for (int32_t component : cached) EXPECT_EQ(component, 0);
    // Inverse alpha is 255 - alpha, so the zero alpha in the cache pairs with 255 here.
    EXPECT_EQ(context->frontInverseAlpha, 255);
    EXPECT_EQ(context->backInverseAlpha, 255);
    EXPECT_EQ(context->circleHook, nullptr);
    EXPECT_EQ(context->releaseHook, nullptr);
    EXPECT_EQ(context->pixels, nullptr);
    EndDrawing();
  }
}

TEST_F(DrawingPass, StartAnswersWithThePixelAddress) {
  TestTarget target = MakeTarget(4, 4);
  DrawingContext* context = PrepareOnTarget(target, OutputFourBytesB);
  // PrepareOnTarget sets returnPixelAddress, so a successful start answers with the address of the
  // target's first byte, not just a non-zero value.
  EXPECT_EQ(BeginSpriteDrawing(context), reinterpret_cast<intptr_t>(target.bytes.data()));
  EXPECT_EQ(CurrentDrawingPass(), context);
}

TEST_F(DrawingPass, EndRunsStopThenReleaseWithChangedAndClearsThePass) {
  TestTarget target = MakeTarget(4, 4);
  DrawingContext* context = PrepareOnTarget(target, OutputFourBytesB);
  context->stopHook = RecordStop;
  context->releaseHook = RecordRelease;
  ASSERT_NE(BeginSpriteDrawing(context), 0);
  // Starting runs no hook; both hooks run only at EndDrawing, stop first and then release with
  // changed 1.
  EXPECT_TRUE(events.empty());
  EndDrawing();
  EXPECT_EQ(events, (std::vector<std::string>{"stop", "release 1"}));
  EXPECT_EQ(hookedContext, context);
  EXPECT_EQ(CurrentDrawingPass(), nullptr);

  EndDrawing();
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(DrawingPass, StartWithoutPixelsFailsAndReleasesUnchanged) {
  DrawingContext* context = CreateDrawingContext(OutputFourBytesB);
  context->stopHook = RecordStop;
  context->releaseHook = RecordRelease;
  // With no pixels set, the start fails with 0, skips the stop hook, calls release with changed 0
  // and clears the pass.
  EXPECT_EQ(BeginSpriteDrawing(context), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"release 0"}));
  EXPECT_EQ(hookedContext, context);
  EXPECT_EQ(CurrentDrawingPass(), nullptr);
}

TEST_F(DrawingPass, StartWithoutReleaseHookStillEndsThePass) {
  CreateDrawingContext(OutputFourBytesB);
  EXPECT_EQ(BeginSpriteDrawing(CurrentDrawingPass()), 0);
  EXPECT_EQ(CurrentDrawingPass(), nullptr);
}

TEST_F(DrawingPass, StartWithNoContextChangesNothing) {
  TestTarget target = MakeTarget(4, 4);
  DrawingContext* open = OpenPassOn(target);
  EXPECT_EQ(BeginSpriteDrawing(nullptr), 0);
  EXPECT_EQ(CurrentDrawingPass(), open);
}

TEST_F(DrawingPass, NewContextTakesOverTheCurrentPass) {
  TestTarget target = MakeTarget(4, 4);
  DrawingContext* first = OpenPassOn(target);
  first->releaseHook = RecordRelease;
  // Replacing the open pass runs none of the first context's hooks, and ending the new context,
  // which has no hooks, runs none either.
  DrawingContext* second = CreateDrawingContext(OutputFourBytesB);
  EXPECT_EQ(CurrentDrawingPass(), second);
  EXPECT_TRUE(events.empty());
  EndDrawing();
  EXPECT_TRUE(events.empty());
  FreeBlock(first);
}

TEST_F(DrawingPass, CommandsWithoutPassDoNothing) {
  TestTarget target = MakeTarget(8, 8);
  DrawingContext* context = OpenPassOn(target);
  context->stopHook = RecordStop;
  context->releaseHook = RecordRelease;
  EndDrawing();
  events.clear();
  const std::vector<uint8_t> before = target.bytes;

  SetDrawingMode(ModeOutline);
  SetFrontColour(0x00123456u);
  // With no current pass, neither the circle nor the zero radius may write pixels or reach the
  // ended context's hooks.
  DrawCircle(4, 4, 3);
  DrawCircle(4, 4, 0);
  EndDrawing();

  EXPECT_EQ(CurrentDrawingPass(), nullptr);
  EXPECT_EQ(target.bytes, before);
  EXPECT_TRUE(events.empty());
}

TEST_F(DrawingPass, SetFrontColourOnlyStoresAndTheNextCircleConverts) {
  TestTarget target = MakeTarget(8, 8);
  DrawingContext* context = OpenPassOn(target);
  SetDrawingMode(ModeOutline);
  SetFrontColour(0x80332211u);
  EXPECT_EQ(context->frontColour, 0x80332211u);
  EXPECT_EQ(context->lastFrontColour, 0u);
  EXPECT_EQ(context->frontRed, 0);

  // The circle is centred far off the target, so it writes nothing and only its colour conversion
  // shows.
  DrawCircle(-100, -100, 1);
  EXPECT_EQ(context->lastFrontColour, 0x80332211u);
  // 0x80332211 splits into red 0x11, green 0x22, blue 0x33 and alpha 0x80, with inverse alpha 255
  // - 0x80 = 0x7F; the outline mode leaves the components unscaled.
  EXPECT_EQ(context->frontRed, 0x11);
  EXPECT_EQ(context->frontGreen, 0x22);
  EXPECT_EQ(context->frontBlue, 0x33);
  EXPECT_EQ(context->frontAlpha, 0x80);
  EXPECT_EQ(context->frontInverseAlpha, 0x7F);

  // A marker in the cache shows whether a conversion ran.
  context->frontRed = -7;
  // The same colour again equals lastFrontColour, so the circle skips the conversion and the -7
  // marker survives.
  SetFrontColour(0x80332211u);
  DrawCircle(-100, -100, 1);
  EXPECT_EQ(context->frontRed, -7);
}

TEST_F(DrawingPass, FirstColourZeroIsNeverConverted) {
  TestTarget target = MakeTarget(8, 8);
  DrawingContext* context = OpenPassOn(target);
  context->frontRed = -7;
  SetFrontColour(0);
  DrawCircle(-100, -100, 1);
  EXPECT_EQ(context->frontRed, -7);
  EXPECT_EQ(context->lastFrontColour, 0u);
}

struct ModeCase {
  int32_t flags;
  int32_t premultiply;
};

TEST_F(DrawingPass, ModeDecidesPremultiplyAndReconvertsCachedColours) {
  // Mode 16 or 32, alone or with 4, premultiplies; adding 2, 64, 128 or 256 turns that off, and 0,
  // 8 and the outline mode never premultiply.
  const ModeCase cases[] = {
      {0, 0},      {ModeOutline, 0}, {16, 1},       {32, 1},       {48 | 4, 1},
      {16 | 2, 0}, {32 | 64, 0},     {16 | 128, 0}, {32 | 256, 0}, {8, 0}};
  TestTarget target = MakeTarget(8, 8);
  DrawingContext* context = OpenPassOn(target);
  // These seed the last colours: front alpha 0x80 with components 1, 2, 3, and back alpha 2 with
  // components 4, 5, 6. SetDrawingMode reconverts both for each mode.
  context->lastFrontColour = 0x80030201u;
  context->lastBackColour = 0x02060504u;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.flags);
    SetDrawingMode(c.flags);
    EXPECT_EQ(context->modeFlags, c.flags);
    EXPECT_EQ(context->premultiply, c.premultiply);
    EXPECT_EQ(context->gradientSource, c.flags & 64);
    EXPECT_EQ(context->filterSource, c.flags & 128);
    // Premultiplying multiplies each component by its alpha without division: front 1 becomes 0x80
    // and back 4 becomes 8. Alpha and inverse alpha (255 - 2 = 253) never change.
    const int32_t frontScale = c.premultiply ? 0x80 : 1;
    const int32_t backScale = c.premultiply ? 0x02 : 1;
    EXPECT_EQ(context->frontRed, 1 * frontScale);
    EXPECT_EQ(context->frontGreen, 2 * frontScale);
    EXPECT_EQ(context->frontBlue, 3 * frontScale);
    EXPECT_EQ(context->backRed, 4 * backScale);
    EXPECT_EQ(context->backGreen, 5 * backScale);
    EXPECT_EQ(context->backBlue, 6 * backScale);
    EXPECT_EQ(context->backAlpha, 2);
    EXPECT_EQ(context->backInverseAlpha, 253);
  }
}

TEST_F(DrawingPass, CircleHookReplacesTheEllipse) {
  // Static so that the captureless lambda, which has to convert to the hook's function pointer,
  // can still write to it.
  static int32_t seen[4];
  TestTarget target = MakeTarget(8, 8);
  DrawingContext* context = OpenPassOn(target);
  context->circleHook = [](DrawingContext*, int32_t x, int32_t y, int32_t r) {
    seen[0] = 1;
    seen[1] = x;
    seen[2] = y;
    seen[3] = r;
  };
  const std::vector<uint8_t> before = target.bytes;
  SetFrontColour(0x00010203u);
  // The hook replaces the drawing: it gets the centre and radius, the colour is still converted
  // first, and no target byte changes.
  DrawCircle(3, 4, 2);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 3);
  EXPECT_EQ(seen[2], 4);
  EXPECT_EQ(seen[3], 2);
  EXPECT_EQ(context->lastFrontColour, 0x00010203u);
  EXPECT_EQ(target.bytes, before);
}
}  // namespace
