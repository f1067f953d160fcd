// Inside the drawing module: a pass's target and front colour held in locals,
// so that a primitive's byte stores cannot make the compiler reload the context.
#pragma once

#include <cstdint>

#include "drawing/drawing.h"

struct PixelTarget {
  uintptr_t firstRow;  // address of picture row 0 (the last row in memory when bottom-up)
  intptr_t rowStep;    // bytes from picture row y to row y + 1
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  uint8_t blue, green, red;
  uint64_t* marks;  // see DrawingContext::writeMarks
  uintptr_t start;  // the context's pixels, where the marks start
};

// Marks the chunks of bytes [address, address + bytes), bytes > 0.
inline void MarkWritten(uint64_t* marks, uintptr_t start, const uint8_t* address, size_t bytes) {
  const size_t first = (reinterpret_cast<uintptr_t>(address) - start) / kWriteMarkBytes;
  const size_t last = (reinterpret_cast<uintptr_t>(address) + bytes - 1 - start) / kWriteMarkBytes;
  for (size_t chunk = first; chunk <= last; ++chunk) {
    marks[chunk >> 6] |= uint64_t{1} << (chunk & 63);
  }
}

inline PixelTarget TargetOf(const DrawingContext* context) {
  PixelTarget target;
  target.firstRow = reinterpret_cast<uintptr_t>(context->pixels);
  target.rowStep = context->pitch;
  if (context->bottomUp) {
    target.firstRow += static_cast<uintptr_t>(static_cast<intptr_t>(context->pitch) *
                                              (static_cast<intptr_t>(context->height) - 1));
    target.rowStep = -target.rowStep;
  }
  target.width = context->width;
  target.height = context->height;
  target.bytesPerPixel = context->bytesPerPixel;
  target.blue = static_cast<uint8_t>(context->frontBlue);
  target.green = static_cast<uint8_t>(context->frontGreen);
  target.red = static_cast<uint8_t>(context->frontRed);
  target.marks = context->writeMarks;
  target.start = reinterpret_cast<uintptr_t>(context->pixels);
  return target;
}

// Only for a pixel already known to lie inside the target.
inline uint8_t* PixelAddress(const PixelTarget& target, int64_t x, int64_t y) {
  return reinterpret_cast<uint8_t*>(
      target.firstRow + static_cast<uintptr_t>(target.rowStep * static_cast<intptr_t>(y)) +
      static_cast<uintptr_t>(target.bytesPerPixel * static_cast<intptr_t>(x)));
}

// Blue, green, red; a fourth byte keeps what it held.
inline void StorePixel(const PixelTarget& target, uint8_t* address) {
  address[0] = target.blue;
  address[1] = target.green;
  address[2] = target.red;
  if (target.marks) MarkWritten(target.marks, target.start, address, 3);
}

inline void PlotInTarget(const PixelTarget& target, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= target.width || y >= target.height) return;
  StorePixel(target, PixelAddress(target, x, y));
}

// Clipped runs with coordinates that may lie far outside the 32-bit range.
void FillRow(const PixelTarget& target, int64_t x, int64_t length, int64_t y);
void FillColumn(const PixelTarget& target, int64_t y, int64_t length, int64_t x);
