// Clipped writing of the rows and columns that filled primitives use, and the
// marks of pixels written other than through the primitives. Single pixels are
// written inline, by PlotInTarget.
#include "drawing/drawing.h"
#include "drawing/pixel_target.h"

void MarkPixelsWritten(DrawingContext* context, const uint8_t* address, size_t bytes) {
  if (context->writeMarks && bytes > 0) {
    MarkWritten(context->writeMarks, reinterpret_cast<uintptr_t>(context->pixels), address, bytes);
  }
}

namespace {
// Cuts the run of `length` pixels from *start to [0, size); false when nothing is left.
bool ClipRun(int64_t* start, int64_t* length, int64_t size) {
  if (*start < 0) {
    *length += *start;
    *start = 0;
  }
  if (*start + *length > size) *length = size - *start;
  return *length > 0;
}
}  // namespace

void FillRow(const PixelTarget& target, int64_t x, int64_t length, int64_t y) {
  if (y < 0 || y >= target.height || !ClipRun(&x, &length, target.width)) return;
  uint8_t* address = PixelAddress(target, x, y);
  if (target.marks) {
    MarkWritten(target.marks, target.start, address,
                static_cast<size_t>((length - 1) * target.bytesPerPixel + 3));
  }
  PixelTarget unmarked = target;
  unmarked.marks = nullptr;
  for (int64_t i = 0; i < length; ++i) {
    StorePixel(unmarked, address);
    address += target.bytesPerPixel;
  }
}

void FillColumn(const PixelTarget& target, int64_t y, int64_t length, int64_t x) {
  if (x < 0 || x >= target.width || !ClipRun(&y, &length, target.height)) return;
  for (int64_t i = 0; i < length; ++i) StorePixel(target, PixelAddress(target, x, y + i));
}

void DrawHorizontalSpan(DrawingContext* context, int32_t x, int32_t length, int32_t y) {
  FillRow(TargetOf(context), x, length, y);
}

void DrawVerticalSpan(DrawingContext* context, int32_t y, int32_t length, int32_t x) {
  FillColumn(TargetOf(context), y, length, x);
}
