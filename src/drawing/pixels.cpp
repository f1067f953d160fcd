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

void FillRow(const PixelTarget& target, int64_t x, int64_t length, int64_t y) {
  if (y < 0 || y >= target.height) return;
  if (x < 0) {
    length += x;
    x = 0;
  }
  if (x + length > target.width) length = target.width - x;
  if (length <= 0) return;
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
  if (x < 0 || x >= target.width) return;
  if (y < 0) {
    length += y;
    y = 0;
  }
  if (y + length > target.height) length = target.height - y;
  if (length <= 0) return;
  for (int64_t i = 0; i < length; ++i) StorePixel(target, PixelAddress(target, x, y + i));
}

void DrawHorizontalSpan(DrawingContext* context, int32_t x, int32_t length, int32_t y) {
  FillRow(TargetOf(context), x, length, y);
}

void DrawVerticalSpan(DrawingContext* context, int32_t y, int32_t length, int32_t x) {
  FillColumn(TargetOf(context), y, length, x);
}
