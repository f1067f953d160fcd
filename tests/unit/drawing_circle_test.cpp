// The outline circle: emission order, pixel counts, shape, the two arithmetic
// widths, clipping, and radii far beyond what a screen needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "drawing/drawing.h"
#include "drawing/ellipse_walk.h"
#include "drawing_target.h"

namespace {
using namespace drawing_test;

using Points = std::vector<Offset>;

// Expands the steps of each region into points, in the documented order:
// first region (x, y), (-x, y), (x, -y), (-x, -y); second region (x, y),
// (x, -y), (-x, y), (-x, -y); the mirror images that repeat are left out.
Points FromSteps(const Points& rows, const Points& columns) {
  // For radius 10 the nine row steps, one with y 0, give 8 × 4 + 2 = 34 points, and the six column
  // steps, one with x 0, give 5 × 4 + 2 = 22; 56 in all, as the radius-ten test checks.
  Points points;
  for (const Offset& p : rows) {
    points.push_back({p.x, p.y});
    points.push_back({-p.x, p.y});
    if (p.y != 0) {
      points.push_back({p.x, -p.y});
      points.push_back({-p.x, -p.y});
    }
  }
  for (const Offset& p : columns) {
    points.push_back({p.x, p.y});
    points.push_back({p.x, -p.y});
    if (p.x != 0) {
      points.push_back({-p.x, p.y});
      points.push_back({-p.x, -p.y});
    }
  }
  return points;
}

TEST(CircleOutline, SmallRadiiEmitInTheDocumentedOrder) {
  // Radius 0 emits its one point twice, as (x, y) and (-x, y) of a row step with y 0; radius 1 has
  // one step in each region.
  EXPECT_EQ(EmittedOffsets(0, 0), (Points{{0, 0}, {0, 0}}));
  EXPECT_EQ(EmittedOffsets(1, 1), (Points{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
  // Radius 2: row steps (2, 0) and (2, 1), then column steps (1, 2) and (0, 2).
  EXPECT_EQ(EmittedOffsets(2, 2), (Points{{2, 0},
                                          {-2, 0},
                                          {2, 1},
                                          {-2, 1},
                                          {2, -1},
                                          {-2, -1},
                                          {1, 2},
                                          {1, -2},
                                          {-1, 2},
                                          {-1, -2},
                                          {0, 2},
                                          {0, -2}}));
  // Radius 3: the diagonal point (2, 2) is still a row step, so it comes out in the first region's
  // order.
  EXPECT_EQ(EmittedOffsets(3, 3), (Points{{3, 0},
                                          {-3, 0},
                                          {3, 1},
                                          {-3, 1},
                                          {3, -1},
                                          {-3, -1},
                                          {2, 2},
                                          {-2, 2},
                                          {2, -2},
                                          {-2, -2},
                                          {1, 3},
                                          {1, -3},
                                          {-1, 3},
                                          {-1, -3},
                                          {0, 3},
                                          {0, -3}}));
}

TEST(CircleOutline, RadiusTenWalksBothRegions) {
  // (6, 8) still belongs to the first region; the second region starts at (5, 9).
  const Points rows = {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {9, 4}, {9, 5}, {8, 6}, {7, 7}, {6, 8}};
  const Points columns = {{5, 9}, {4, 9}, {3, 10}, {2, 10}, {1, 10}, {0, 10}};
  const Points emitted = EmittedOffsets(10, 10);
  EXPECT_EQ(emitted.size(), 56u);
  EXPECT_EQ(emitted, FromSteps(rows, columns));
}

TEST(CircleOutline, PixelCounts) {
  // 700 and 701 lie on either side of the switch between narrow and wide arithmetic that
  // FitsNarrowPath makes.
  const std::pair<int32_t, size_t> cases[] = {{1, 4},       {2, 12},      {3, 16},     {4, 24},
                                              {5, 28},      {100, 564},   {700, 3960}, {701, 3964},
                                              {1000, 5656}, {2202, 12456}};
  for (const auto& [radius, count] : cases) {
    EXPECT_EQ(EmittedOffsets(radius, radius).size(), count) << "radius " << radius;
  }
}

// Each pixel once, within one pixel of the true circle, mirror images about
// both axes and both diagonals, and a single 8-connected chain.
TEST(CircleOutline, ShapeIsSymmetricConnectedAndWithoutRepeats) {
  std::vector<int32_t> radii;
  for (int32_t r = 1; r <= 40; ++r) radii.push_back(r);
  for (int32_t r : {99, 255, 699, 700, 701, 1000, 1543, 2202, 4999}) radii.push_back(r);
  for (int32_t radius : radii) {
    SCOPED_TRACE(radius);
    const Points emitted = EmittedOffsets(radius, radius);
    const std::set<std::pair<int64_t, int64_t>> cells = [&] {
      std::set<std::pair<int64_t, int64_t>> s;
      for (const Offset& p : emitted) s.insert({p.x, p.y});
      return s;
    }();
    // Any repeated point would make the set smaller than the emission.
    ASSERT_EQ(cells.size(), emitted.size());
    const int64_t r = radius;
    for (const auto& [x, y] : cells) {
      // Squared distance strictly between (r - 1)² and (r + 1)²; for r 10 that is between 81 and
      // 121.
      ASSERT_GT(x * x + y * y, (r - 1) * (r - 1)) << x << "," << y;
      ASSERT_LT(x * x + y * y, (r + 1) * (r + 1)) << x << "," << y;
    }
    for (const auto& [x, y] : cells) {
      // The mirrors about the y axis, the x axis, the line y = x and the line y = -x must all be
      // present.
      ASSERT_TRUE(cells.count({-x, y}) && cells.count({x, -y}) && cells.count({y, x}) &&
                  cells.count({-y, -x}))
          << x << "," << y;
    }
    // Flood fill over the eight neighbours from any one cell; reaching every cell proves the ring
    // is one connected chain.
    std::set<std::pair<int64_t, int64_t>> reached = {*cells.begin()};
    std::vector<std::pair<int64_t, int64_t>> frontier = {*cells.begin()};
    while (!frontier.empty()) {
      const auto [x, y] = frontier.back();
      frontier.pop_back();
      for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
          const std::pair<int64_t, int64_t> next = {x + dx, y + dy};
          if (cells.count(next) && reached.insert(next).second) frontier.push_back(next);
        }
      }
    }
    EXPECT_EQ(reached.size(), cells.size());
  }
}

// Squares of these radii leave the 32-bit range; the walk must still follow
// the circle all the way round to its top.
TEST(CircleOutline, RadiiWithSquaresBeyond32BitsStayOnTheCircle) {
  // 46341² = 2147488281 already exceeds the 32-bit signed maximum; 524288 is the largest radius
  // the large-ring tests still draw.
  for (int32_t radius : {46341, 100000, 524288}) {
    const int64_t r = radius;
    int64_t strays = 0;
    Offset last{};
    auto steps = MakeOutlineSteps([&](auto x, auto y) {
      // The squared distance is computed in 64 bits whatever type the walk passes in.
      const int64_t d = int64_t{x} * x + int64_t{y} * y;
      if (d <= (r - 1) * (r - 1) || d >= (r + 1) * (r + 1)) ++strays;
      last = {x, y};
    });
    ASSERT_TRUE(WalkChosenPath(radius, radius, steps));
    EXPECT_EQ(strays, 0) << radius;
    // The last point emitted must be (0, -r), so the walk reached the top and did not stop early.
    EXPECT_EQ(last, (Offset{0, -r})) << radius;
  }
}

Points NarrowOutline(int32_t rx, int32_t ry) {
  // The template argument sets the arithmetic width: int32_t here, int64_t in WideOutline.
  return RecordOutline([rx, ry](auto& steps) { WalkEllipse<int32_t>(rx, ry, steps); });
}

Points WideOutline(int32_t rx, int32_t ry) {
  return RecordOutline([rx, ry](auto& steps) { WalkEllipse<int64_t>(rx, ry, steps); });
}

TEST(CircleOutline, NarrowAndWideArithmeticAgreeUpTo700) {
  // Every radius from 0 to 700 must give identical output in both widths, as must the mixed
  // ellipses below.
  for (int32_t radius = 0; radius <= 700; ++radius) {
    ASSERT_EQ(NarrowOutline(radius, radius), WideOutline(radius, radius)) << "radius " << radius;
  }
  const std::pair<int32_t, int32_t> ellipses[] = {{0, 700},   {700, 0},   {1, 700},  {700, 1},
                                                  {700, 699}, {350, 700}, {640, 20}, {13, 17}};
  for (const auto& [rx, ry] : ellipses) {
    EXPECT_EQ(NarrowOutline(rx, ry), WideOutline(rx, ry)) << rx << " x " << ry;
  }
}

TEST(CircleOutline, WidthIsChosenBySignedRadii) {
  // Narrow only while both radii are at most 700; a negative radius, such as -5, also counts as
  // fitting.
  EXPECT_TRUE(FitsNarrowPath(700, 700));
  EXPECT_TRUE(FitsNarrowPath(-5, 3));
  EXPECT_FALSE(FitsNarrowPath(701, 701));
  EXPECT_FALSE(FitsNarrowPath(700, 701));
  EXPECT_FALSE(FitsNarrowPath(701, 700));
}

TEST(CircleOutline, NegativeRadiusEmitsItsTwoEndsTwice) {
  for (int32_t radius : {-1, -3, -700, -701, -46341, -1000000, INT32_MIN + 1, INT32_MIN}) {
    // k is negated in 64 bits because -INT32_MIN has no 32-bit value; the expected points are then
    // (-k, 0) twice and (k, 0) twice.
    const int64_t k = -int64_t{radius};
    EXPECT_EQ(EmittedOffsets(radius, radius), (Points{{-k, 0}, {-k, 0}, {k, 0}, {k, 0}})) << radius;
  }
}

class CircleOnTarget : public testing::Test {
 protected:
  // ExpectedDisc writes it as the bytes 0x56, 0x34 and 0x12, in that order.
  static constexpr RgbColour kColour = 0x00563412u;

  // Draws one circle in a fresh pass in the saver's mode.
  void Draw(TestTarget& target, int32_t cx, int32_t cy, int32_t radius,
            int32_t mode = ModeOutline) {
    OpenPassOn(target);
    SetDrawingMode(mode);
    SetFrontColour(kColour);
    DrawCircle(cx, cy, radius);
    EndDrawing();
  }

  // Returns whether the circle wrote anything.
  bool ExpectExactOutline(int32_t width, int32_t height, int32_t cx, int32_t cy, int32_t radius) {
    TestTarget target = MakeTarget(width, height);
    const std::vector<uint8_t> before = target.bytes;
    // The expectation is built from the untouched target before drawing.
    const std::vector<uint8_t> expected = ExpectedOutline(target, cx, cy, radius, radius, kColour);
    Draw(target, cx, cy, radius);
    EXPECT_EQ(target.bytes, expected) << "centre " << cx << "," << cy << " radius " << radius;
    // Compared with the bytes before drawing, so callers can require that the ring reached the
    // target.
    return target.bytes != before;
  }

  // Ends any pass an assertion left open.
  void TearDown() override { EndDrawing(); }
};

TEST_F(CircleOnTarget, WritesEveryEmittedPixelInside) {
  ExpectExactOutline(64, 48, 30, 20, 15);
  // Radius 0 and a negative radius must also match their emitted points exactly.
  ExpectExactOutline(64, 48, 30, 20, 0);
  ExpectExactOutline(64, 48, 30, 20, -4);
}

TEST_F(CircleOnTarget, PartlyOutsideWritesOnlyItsPixelsInside) {
  ExpectExactOutline(64, 48, 0, 0, 20);
  ExpectExactOutline(64, 48, 63, 47, 30);
  ExpectExactOutline(64, 48, 32, 24, 40);
  ExpectExactOutline(64, 48, -10, 24, 15);
  ExpectExactOutline(64, 48, 2, 2, -5);
}

TEST_F(CircleOnTarget, WhollyOutsideWritesNothing) {
  // Centres at the int32_t limits must not overflow into writing inside the target.
  const int32_t cases[][3] = {
      {-1000, 5, 10}, {5, 2000, 700}, {INT32_MAX, INT32_MIN, 700}, {INT32_MIN, INT32_MAX, 2202},
      {100, 100, 20}, {-22, -22, 30}};
  for (const auto& c : cases) {
    TestTarget target = MakeTarget(64, 48);
    const std::vector<uint8_t> before = target.bytes;
    Draw(target, c[0], c[1], c[2]);
    EXPECT_EQ(target.bytes, before) << c[0] << "," << c[1] << " r " << c[2];
  }
}

// Whole passes over a small target around every position where the ring
// enters, leaves or surrounds it: what is written is exactly what the full
// walk emits inside the target, including where the walk is cut short.
TEST_F(CircleOnTarget, SkippingNeverChangesThePicture) {
  for (int32_t radius : {2, 3, 4, 5, 50}) {
    // Centres run from radius + 10 before the 8 by 8 target to radius + 18 past it on both axes,
    // so the ring enters, crosses, surrounds and misses it.
    for (int32_t cx = -radius - 10; cx <= radius + 18; ++cx) {
      for (int32_t cy = -radius - 10; cy <= radius + 18; ++cy) {
        ExpectExactOutline(8, 8, cx, cy, radius);
        // Stops at the first failure instead of repeating it for thousands of centres.
        if (HasFailure()) return;
      }
    }
  }
}

TEST_F(CircleOnTarget, LargeRingsThroughTheTargetAreExact) {
  // Each ring passes through the 32 by 32 target: centre x -46331 with radius 46341 puts its
  // rightmost point at x 10; in the last case, 28284 is about 20000 × √2, so the ring crosses the
  // diagonal near the target's corner.
  const int32_t cases[][3] = {{-46341 + 10, 16, 46341},
                              {16, 46341 + 20, 46341},
                              {-300000, 16, 300013},
                              {-524288 + 3, -3, 524288},
                              {20000 + 31, 20000 + 31, 28284}};
  for (const auto& c : cases) EXPECT_TRUE(ExpectExactOutline(32, 32, c[0], c[1], c[2]));
}

TEST_F(CircleOnTarget, RadiiBeyondTheExactRangeDrawNothing) {
  // Radii from 524289 up write nothing, even where the ring would pass through the target.
  const int32_t cases[][3] = {
      {16, 16, 524289},           {-1000000 + 10, 16, 1000000},    {16, 16, 1000000},
      {INT32_MIN, 16, INT32_MAX}, {-INT32_MAX + 5, 16, INT32_MAX}, {16, 16, INT32_MAX}};
  for (const auto& c : cases) {
    TestTarget target = MakeTarget(32, 32);
    const std::vector<uint8_t> before = target.bytes;
    Draw(target, c[0], c[1], c[2]);
    EXPECT_EQ(target.bytes, before) << c[0] << "," << c[1] << " r " << c[2];
  }
}

TEST_F(CircleOnTarget, HugeRingAroundTheTargetWritesNothing) {
  // The centre is inside the target and every radius is far larger than it, so the ring lies
  // wholly outside.
  for (int32_t radius : {46341, 100000, 524288}) {
    TestTarget target = MakeTarget(32, 32);
    const std::vector<uint8_t> before = target.bytes;
    Draw(target, 16, 16, radius);
    EXPECT_EQ(target.bytes, before) << radius;
  }
}

// The filled disc covers, on every row, the outline's cells and all between.
std::vector<uint8_t> ExpectedDisc(const TestTarget& target, int32_t cx, int32_t cy, int32_t radius,
                                  RgbColour colour) {
  std::vector<uint8_t> bytes = target.bytes;
  // One span per row offset from -radius to radius, starting empty as (max, min); this needs
  // radius at least 0.
  std::vector<std::pair<int64_t, int64_t>> span(2 * static_cast<size_t>(radius) + 1,
                                                {INT64_MAX, INT64_MIN});
  // For each row the span grows to the leftmost and rightmost x that the outline emits there.
  for (const Offset& p : EmittedOffsets(radius, radius)) {
    auto& row = span[static_cast<size_t>(p.y + radius)];
    row.first = std::min(row.first, p.x);
    row.second = std::max(row.second, p.x);
  }
  for (int64_t dy = -radius; dy <= radius; ++dy) {
    const auto& row = span[static_cast<size_t>(dy + radius)];
    for (int64_t dx = row.first; dx <= row.second; ++dx) {
      const int64_t x = cx + dx;
      const int64_t y = cy + dy;
      // Clipped to the target; only bytes 0 to 2 of a pixel get the colour, and byte 3 is left as
      // it was.
      if (x < 0 || y < 0 || x >= target.width || y >= target.height) continue;
      uint8_t* pixel = &bytes[static_cast<size_t>(y * target.pitch + x * 4)];
      pixel[0] = static_cast<uint8_t>(colour >> 16);
      pixel[1] = static_cast<uint8_t>(colour >> 8);
      pixel[2] = static_cast<uint8_t>(colour);
    }
  }
  return bytes;
}

TEST_F(CircleOnTarget, WithoutOutlineModeTheDiscIsFilled) {
  const int32_t cases[][3] = {{20, 20, 0}, {20, 20, 1},  {20, 20, 10}, {20, 20, 17},
                              {0, 5, 12},  {39, 39, 30}, {20, 20, 40}, {-3, 20, 5}};
  for (const auto& c : cases) {
    TestTarget target = MakeTarget(40, 40);
    const std::vector<uint8_t> expected = ExpectedDisc(target, c[0], c[1], c[2], kColour);
    // Mode 0 instead of ModeOutline draws the filled disc.
    Draw(target, c[0], c[1], c[2], 0);
    EXPECT_EQ(target.bytes, expected) << c[0] << "," << c[1] << " r " << c[2];
  }
}

TEST_F(CircleOnTarget, FilledDiscAroundTheTargetCoversIt) {
  TestTarget target = MakeTarget(16, 16);
  // Radius 46341 covers the 16 by 16 target wholly; every pixel gets the colour, and the fourth
  // byte must read 0xAA.
  Draw(target, 8, 8, 46341, 0);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const uint8_t* pixel = &target.bytes[static_cast<size_t>(y * target.pitch + 4 * x)];
      ASSERT_EQ(pixel[0], 0x56);
      ASSERT_EQ(pixel[1], 0x34);
      ASSERT_EQ(pixel[2], 0x12);
      ASSERT_EQ(pixel[3], 0xAA);
    }
  }
}
}  // namespace
