// Writing single pixels and spans through the writer the circles use
// (PlotInTarget, StorePixel, FillRow, FillColumn): byte order, untouched fourth
// byte, row order, clipping at the target's edges and the written marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drawing/drawing.h"
#include "drawing/pixel_target.h"
#include "drawing_target.h"

namespace {
using namespace drawing_test;

class PixelWriting : public testing::Test {
 protected:
  void TearDown() override { EndDrawing(); }

  // An open pass in the saver's mode with red 0x11, green 0x22, blue 0x33.
  DrawingContext* OpenWithColour(TestTarget& target, int32_t outputFlags) {
    DrawingContext* context = OpenPassOn(target, outputFlags);
    SetDrawingMode(ModeOutline);
    // Converting directly readies the components without drawing a circle; the outline mode keeps
    // them unpremultiplied.
    ConvertFrontColour(context, 0x00332211u);
    return context;
  }
};

// The target's bytes with the first bytes of the test colour, blue 0x33, green 0x22 and red 0x11,
// written at offset.
std::vector<uint8_t> WithPixel(const TestTarget& target, size_t offset, int32_t bytes) {
  std::vector<uint8_t> expected = target.bytes;
  const uint8_t bgr[] = {0x33, 0x22, 0x11};
  for (int32_t i = 0; i < bytes; ++i) expected[offset + i] = bgr[i];
  return expected;
}

TEST_F(PixelWriting, WritesBlueGreenRedAndKeepsTheFourthByte) {
  TestTarget target = MakeTarget(8, 4);
  // The pitch is 8 * 4 + 8 = 40, so (5, 2) starts at 2 * 40 + 5 * 4 = 100.
  const std::vector<uint8_t> expected = WithPixel(target, 2 * target.pitch + 20, 3);
  DrawingContext* context = OpenWithColour(target, OutputFourBytesB);
  PlotInTarget(TargetOf(context), 5, 2);
  EXPECT_EQ(target.bytes, expected);
  // Byte 23 of the row, which is the pixel's fourth byte, keeps its 0xAA fill.
  EXPECT_EQ(target.bytes[2 * target.pitch + 23], 0xAA);
}

TEST_F(PixelWriting, ThreeBytePixelsArePacked) {
  // Three bytes a pixel with no gap: the pitch is 8 * 3 + 8 = 32, and x 5 starts at byte 15.
  TestTarget target = MakeTarget(8, 4, 3);
  const std::vector<uint8_t> expected = WithPixel(target, 2 * target.pitch + 15, 3);
  // Output flags 0 give 3 bytes a pixel.
  DrawingContext* context = OpenWithColour(target, 0);
  PlotInTarget(TargetOf(context), 5, 2);
  EXPECT_EQ(target.bytes, expected);
}

TEST_F(PixelWriting, BottomUpPutsRowZeroLastInMemory) {
  TestTarget target = MakeTarget(8, 4);
  // Bottom-up, row 0 is the last of the 4 rows in memory, so (6, 0) lands at 3 * pitch + 24.
  const std::vector<uint8_t> expected = WithPixel(target, 3 * target.pitch + 4 * 6, 3);
  DrawingContext* context = OpenWithColour(target, OutputBottomUp | OutputFourBytesB);
  PlotInTarget(TargetOf(context), 6, 0);
  EXPECT_EQ(target.bytes, expected);
}

TEST_F(PixelWriting, BottomUpCirclesLandMirrored) {
  TestTarget target = MakeTarget(16, 12);
  // Copied before drawing so that the expected picture starts from the same fill.
  TestTarget mirrored = target;
  OpenPassOn(target, OutputBottomUp | OutputFourBytesB);
  SetDrawingMode(ModeOutline);
  SetFrontColour(0x00332211u);
  DrawCircle(6, 3, 4);
  EndDrawing();
  const std::vector<uint8_t> topDown = ExpectedOutline(mirrored, 6, 3, 4, 4, 0x00332211u);
  // Each drawn row r must equal top-down row 11 - r, since the target has 12 rows.
  for (int32_t row = 0; row < target.height; ++row) {
    const auto start = static_cast<size_t>(row * target.pitch);
    const auto mirrorStart = static_cast<size_t>((target.height - 1 - row) * target.pitch);
    EXPECT_TRUE(std::equal(target.bytes.begin() + start,
                           target.bytes.begin() + start + target.pitch,
                           topDown.begin() + mirrorStart))
        << "row " << row;
  }
}

// The 8 x 4 target lies inside a frame that a stray write just past any edge
// would reach: a row above, a row below, and padding at the end of every row.
TEST_F(PixelWriting, PixelsOutsideTheTargetChangeNothing) {
  // Points one step past each edge and corner, plus int32 extremes that test the bounds checks at
  // their limits.
  const int32_t outside[][2] = {{-1, 0},  {0, -1},        {8, 0},         {0, 4},
                                {-1, -1}, {8, 4},         {8, 3},         {7, 4},
                                {-1, 3},  {INT32_MIN, 0}, {0, INT32_MAX}, {INT32_MAX, INT32_MIN}};
  for (int32_t outputFlags : {OutputFourBytesB, OutputBottomUp | OutputFourBytesB}) {
    SCOPED_TRACE(testing::Message() << "flags " << outputFlags);
    TestTarget frame = MakeTarget(8, 6);
    const std::vector<uint8_t> before = frame.bytes;
    DrawingContext* context = OpenWithColour(frame, outputFlags);
    // The pass sees frame rows 1 to 4 as its 4-row target. A stray write a row above or below
    // lands in frame row 0 or 5, and one past a row's end lands in its padding, all inside the
    // compared bytes.
    context->pixels += frame.pitch;
    context->height = 4;
    for (const auto& point : outside) PlotInTarget(TargetOf(context), point[0], point[1]);
    EXPECT_EQ(frame.bytes, before);
    // Top-down (7, 3) and bottom-up (7, 0) both name target row 3 in memory, which is frame row 4,
    // so both flags expect the same bytes at 4 * pitch + 28.
    PlotInTarget(TargetOf(context), 7, outputFlags & OutputBottomUp ? 0 : 3);
    EXPECT_EQ(frame.bytes, WithPixel(frame, 4 * frame.pitch + 4 * 7, 3));
    EndDrawing();
  }
}

// Each stored pixel marks the 64-byte chunks its three bytes touch, and no other.
TEST_F(PixelWriting, StoredPixelsMarkTheChunksTheyTouch) {
  struct Case {
    int32_t bytesPerPixel, outputFlags, x, y;
    std::vector<size_t> chunks;
  };
  constexpr int32_t kFour = OutputFourBytesB, kBottomUp = OutputBottomUp | OutputFourBytesB;
  // 40 pixels a row: a pitch of 168 bytes with 4 a pixel, of 128 with 3.
  const Case cases[] = {{4, kFour, 0, 0, {0}},     {4, kFour, 15, 0, {0}},   {4, kFour, 16, 0, {1}},
                        {4, kFour, 0, 1, {2}},     {4, kFour, 6, 1, {3}},    {4, kFour, 39, 2, {7}},
                        {4, kFour, -1, 0, {}},     {4, kFour, 40, 1, {}},    {4, kFour, 0, 3, {}},
                        {3, 0, 21, 0, {0, 1}},     {3, 0, 20, 1, {2}},       {3, 0, 21, 1, {2, 3}},
                        {4, kBottomUp, 0, 0, {5}}, {4, kBottomUp, 0, 2, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytesPerPixel << " bytes, flags " << c.outputFlags
                                    << ", at " << c.x << "," << c.y);
    TestTarget target = MakeTarget(40, 3, c.bytesPerPixel);
    // A second word is passed so that any mark beyond the first 64 chunks would show; the 504-byte
    // target needs only chunks 0 to 7.
    uint64_t marks[2] = {0, 0};
    DrawingContext* context = OpenWithColour(target, c.outputFlags);
    context->writeMarks = marks;
    PlotInTarget(TargetOf(context), c.x, c.y);
    uint64_t expected = 0;
    for (size_t chunk : c.chunks) expected |= uint64_t{1} << chunk;
    EXPECT_EQ(marks[0], expected);
    EXPECT_EQ(marks[1], 0u);
    EndDrawing();
  }
}

// A span from start over length cells on line, with the first and last cells expected to be
// written; -1 and -2 make the range empty.
struct SpanCase {
  int32_t start;
  int32_t length;
  int32_t line;
  int32_t firstWritten;  // -1 when nothing is written
  int32_t lastWritten;
};

// Draws a span both ways on an 8 x 8 target and checks the written cells.
void CheckSpans(const SpanCase& c) {
  // Each case is drawn as a row, where line is y, and as a column, where line is x.
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    TestTarget target = MakeTarget(8, 8);
    DrawingContext* context = OpenPassOn(target);
    ConvertFrontColour(context, 0x00332211u);
    if (horizontal) {
      DrawHorizontalSpan(context, c.start, c.length, c.line);
    } else {
      DrawVerticalSpan(context, c.start, c.length, c.line);
    }
    EndDrawing();
    for (int32_t along = 0; along < 8; ++along) {
      for (int32_t across = 0; across < 8; ++across) {
        const int32_t x = horizontal ? along : across;
        const int32_t y = horizontal ? across : along;
        // Only cells on line within the range get blue 0x33, and every fourth byte keeps its fill.
        const bool written = across == c.line && along >= c.firstWritten && along <= c.lastWritten;
        const uint8_t* pixel = &target.bytes[static_cast<size_t>(y * target.pitch + 4 * x)];
        EXPECT_EQ(pixel[0], written ? 0x33 : 0xAA) << x << "," << y;
        EXPECT_EQ(pixel[3], 0xAA);
      }
    }
  }
}

TEST_F(PixelWriting, SpansAreCutToTheTarget) {
  // {-3, 5} covers -3 to 1 and is cut to 0 to 1. INT32_MIN with INT32_MAX ends at -2 and draws
  // nothing, while -1 with INT32_MAX covers the whole line.
  const SpanCase cases[] = {
      {2, 3, 1, 2, 4},         {-3, 5, 0, 0, 1},   {-3, 3, 0, -1, -2},
      {6, 10, 7, 6, 7},        {0, 8, 5, 0, 7},    {8, 2, 2, -1, -2},
      {2, 0, 2, -1, -2},       {2, -4, 2, -1, -2}, {1, 3, -1, -1, -2},
      {1, 3, 8, -1, -2},       {-5, 100, 3, 0, 7}, {INT32_MIN, INT32_MAX, 4, -1, -2},
      {-1, INT32_MAX, 4, 0, 7}};
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.length << " " << c.line);
    CheckSpans(c);
  }
}
}  // namespace
