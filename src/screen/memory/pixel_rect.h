// A rectangle of pixels, and the two operations every presentation of the
// memory picture does on them: cutting one to another and moving a list.
#pragma once

#include <cstdint>
#include <vector>

struct PixelRect {
  int32_t x, y, w, h;
};

// The part of a and b that lies in both; false (and *both untouched) when none does.
bool IntersectPixelRects(const PixelRect& a, const PixelRect& b, PixelRect* both);

// Moves every rectangle by (dx, dy) and cuts it to bounds; one left outside is dropped.
void MovePixelRects(std::vector<PixelRect>* rects, int32_t dx, int32_t dy, const PixelRect& bounds);
