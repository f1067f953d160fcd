// The nearest-pixel stretch a Present does when its source and destination
// differ in size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/memory/pixel_rect.h"

// Nearest-pixel stretch of source onto destination: the 32-bit pixels of
// `part` (inside destination) are taken from `pixels` (rows `pitch` bytes
// apart) and written to `target`, the place of part's first pixel, whose rows
// are `targetPitch` bytes apart.
void StretchPixels(const uint8_t* pixels, size_t pitch, const PixelRect& source,
                   const PixelRect& destination, const PixelRect& part, uint8_t* target,
                   size_t targetPitch);
