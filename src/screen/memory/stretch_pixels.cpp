/*
 * Scales 32-bit pixels from one rectangle of a picture onto a clipped part of a destination
 * rectangle, taking the nearest pixel.
 */
#include "screen/memory/stretch_pixels.h"

#include <cstring>

void StretchPixels(const uint8_t* pixels, size_t pitch, const PixelRect& source,
                   const PixelRect& destination, const PixelRect& part, uint8_t* target,
                   size_t targetPitch) {
  for (int32_t y = 0; y < part.h; ++y) {
    // Maps each destination row back with integer scaling: with source.h 2 and destination.h 4,
    // rows 0 to 3 read source rows 0, 0, 1, 1.
    const int64_t sy = source.y + int64_t{part.y + y - destination.y} * source.h / destination.h;
    const uint8_t* line = pixels + static_cast<size_t>(sy) * pitch;
    uint8_t* row = target + static_cast<size_t>(y) * targetPitch;
    for (int32_t x = 0; x < part.w; ++x) {
      const int64_t sx = source.x + int64_t{part.x + x - destination.x} * source.w / destination.w;
      std::memcpy(row + static_cast<size_t>(x) * 4, line + sx * 4, 4);
    }
  }
}
