// Memory targets that the drawing tests lend to a pass, and the points that
// the circle walk emits.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/drawing.h"
#include "drawing/ellipse_walk.h"

// Kept in a namespace of their own so that no other test file's helpers clash.
namespace drawing_test {

struct TestTarget {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  int32_t pitch;
  std::vector<uint8_t> bytes;
};

// Rows are padded by a few bytes so that the pitch differs from the row's width.
inline TestTarget MakeTarget(int32_t width, int32_t height, int32_t bytesPerPixel = 4,
                             uint8_t fill = 0xAA) {
  TestTarget target{width, height, bytesPerPixel, width * bytesPerPixel + 8, {}};
  target.bytes.assign(static_cast<size_t>(target.pitch) * static_cast<size_t>(height), fill);
  return target;
}

// What an output does: prepare a context on the target, then start the pass.
inline DrawingContext* PrepareOnTarget(TestTarget& target, int32_t outputFlags) {
  DrawingContext* context = CreateDrawingContext(outputFlags);
  context->pixels = target.bytes.data();
  context->pitch = target.pitch;
  context->width = target.width;
  context->height = target.height;
  context->outputData.returnPixelAddress = 1;
  return context;
}

inline DrawingContext* OpenPassOn(TestTarget& target, int32_t outputFlags = OutputFourBytesB) {
  DrawingContext* context = PrepareOnTarget(target, outputFlags);
  BeginSpriteDrawing(context);
  return context;
}

struct Offset {
  int64_t x;
  int64_t y;
  bool operator==(const Offset&) const = default;
};

template <typename Walk>
std::vector<Offset> RecordOutline(Walk walk) {
  std::vector<Offset> points;
  auto steps = MakeOutlineSteps([&points](auto x, auto y) { points.push_back({x, y}); });
  walk(steps);
  return points;
}

// The outline's offsets from the centre in the order they are emitted.
inline std::vector<Offset> EmittedOffsets(int32_t rx, int32_t ry) {
  return RecordOutline([rx, ry](auto& steps) { WalkChosenPath(rx, ry, steps); });
}

// The target as it should look after an outline drawn in the given colour:
// every emitted point that lands inside it, written at top-down rows.
inline std::vector<uint8_t> ExpectedOutline(const TestTarget& target, int32_t cx, int32_t cy,
                                            int32_t rx, int32_t ry, RgbColour colour) {
  std::vector<uint8_t> bytes = target.bytes;
  auto steps = MakeOutlineSteps([&](auto dx, auto dy) {
    const int64_t x = cx + int64_t{dx};
    const int64_t y = cy + int64_t{dy};
    if (x < 0 || y < 0 || x >= target.width || y >= target.height) return;
    uint8_t* pixel = &bytes[static_cast<size_t>(y * target.pitch + x * target.bytesPerPixel)];
    pixel[0] = static_cast<uint8_t>(colour >> 16);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[2] = static_cast<uint8_t>(colour);
  });
  WalkChosenPath(rx, ry, steps);
  return bytes;
}
}  // namespace drawing_test
