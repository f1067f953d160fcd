/*
 * Clips one pixel rectangle to another, and shifts a list of them in place, clipping each to
 * bounds.
 */
#include "screen/memory/pixel_rect.h"

#include <algorithm>

bool IntersectPixelRects(const PixelRect& a, const PixelRect& b, PixelRect* both) {
  const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that only touch share no pixel: {0,0,4,4} and {4,0,4,4} give x0 = x1 = 4, so the
  // result is false.
  if (x0 >= x1 || y0 >= y1) return false;
  *both = PixelRect{x0, y0, x1 - x0, y1 - y0};
  return true;
}

void MovePixelRects(std::vector<PixelRect>* rects, int32_t dx, int32_t dy,
                    const PixelRect& bounds) {
  size_t kept = 0;
  for (const PixelRect& r : *rects) {
    const PixelRect moved{r.x + dx, r.y + dy, r.w, r.h};
    PixelRect inside;
    // Compacts in place: kept never passes the index being read, so no rectangle is overwritten
    // before it is read.
    if (IntersectPixelRects(moved, bounds, &inside)) (*rects)[kept++] = inside;
  }
  rects->resize(kept);
}
