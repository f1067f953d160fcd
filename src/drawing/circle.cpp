// Circles and ellipses: the midpoint walk of one quarter, mirrored into the
// other three, written through the clipped pixel writer.
#include "drawing/drawing.h"
#include "drawing/ellipse_walk.h"
#include "drawing/pixel_target.h"

namespace {
int64_t Magnitude(int64_t value) {
  return value < 0 ? -value : value;
}

// The walk's points stay within rx and ry of the centre on each axis, so a
// target beyond that box receives nothing (one pixel of margin kept).
bool BoxMissesTarget(const PixelTarget& target, int64_t cx, int64_t cy, int64_t rx, int64_t ry) {
  return cx + rx + 1 < 0 || cx - rx - 1 >= target.width || cy + ry + 1 < 0 ||
         cy - ry - 1 >= target.height;
}

// A circle's outline points lie farther than r - 1 from its centre, so a target
// whose farthest corner is nearer than r - 2 receives nothing. This keeps huge
// rings around the target from walking their whole length for no pixel.
bool RingEnclosesTarget(const PixelTarget& target, int64_t cx, int64_t cy, int64_t r) {
  if (r < 3) return false;
  const int64_t fx = Magnitude(cx) > Magnitude(target.width - 1 - cx)
                         ? Magnitude(cx)
                         : Magnitude(target.width - 1 - cx);
  const int64_t fy = Magnitude(cy) > Magnitude(target.height - 1 - cy)
                         ? Magnitude(cy)
                         : Magnitude(target.height - 1 - cy);
  if (fx >= r || fy >= r) return false;
  return fx * fx + fy * fy < (r - 2) * (r - 2);
}

struct FilledSteps {
  const PixelTarget& target;
  int64_t cx;
  int64_t cy;
  bool inColumns;
  int64_t firstColumnRow;  // the row offset at which the first region ended

  template <typename Int>
  void Row(Int x, Int y) {
    FillRow(target, cx - x, int64_t{2} * x + 1, cy + y);
    if (y != 0) FillRow(target, cx - x, int64_t{2} * x + 1, cy - y);
  }
  template <typename Int>
  void Column(Int x, Int y) {
    if (!inColumns) {
      inColumns = true;
      firstColumnRow = y;
    }
    const int64_t length = int64_t{y} - firstColumnRow + 1;
    FillColumn(target, cy + firstColumnRow, length, cx + x);
    FillColumn(target, cy - y, length, cx + x);
    if (x != 0) {
      FillColumn(target, cy + firstColumnRow, length, cx - x);
      FillColumn(target, cy - y, length, cx - x);
    }
  }
};
}  // namespace

void DrawCircle(int32_t x, int32_t y, int32_t radius) {
  DrawingContext* context = CurrentDrawingPass();
  if (!context) return;
  if (context->frontColour != context->lastFrontColour) {
    context->lastFrontColour = context->frontColour;
    context->convertFrontColour(context, context->frontColour);
  }
  if (context->circleHook) {
    context->circleHook(context, x, y, radius);
    return;
  }
  context->drawEllipse(context, x, y, radius, radius);
}

void DrawEllipse(DrawingContext* context, int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
  if (!context->pixels || context->width <= 0 || context->height <= 0) return;
  const PixelTarget target = TargetOf(context);
  const bool outline = (context->modeFlags & ModeOutline) != 0;
  if (rx >= 0) {
    const int64_t ryMagnitude = Magnitude(ry);
    if (BoxMissesTarget(target, cx, cy, rx, ryMagnitude)) return;
    if (outline && rx == ryMagnitude && RingEnclosesTarget(target, cx, cy, rx)) return;
  }
  if (outline) {
    const int64_t x0 = cx;
    const int64_t y0 = cy;
    auto steps = MakeOutlineSteps(
        [&target, x0, y0](auto dx, auto dy) { PlotInTarget(target, x0 + dx, y0 + dy); });
    WalkChosenPath(rx, ry, steps);
  } else {
    FilledSteps steps{target, cx, cy, false, 0};
    WalkChosenPath(rx, ry, steps);
  }
}
