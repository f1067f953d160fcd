/*
 * Turns a Present's optional source and destination window rectangles into the buffer part that is
 * shown and where it goes on the window.
 */
#include "screen/memory/presented_parts.h"

bool PresentedParts(int32_t width, int32_t height, const WindowRect* source,
                    const WindowRect* destination, PixelRect* from, PixelRect* to) {
  const PixelRect whole{0, 0, width, height};
  *from = whole;
  if (source) {
    const PixelRect asked{source->left, source->top, source->right - source->left,
                          source->bottom - source->top};
    if (!IntersectPixelRects(asked, whole, from)) return false;
  }
  *to = *from;
  if (destination) {
    *to = PixelRect{destination->left, destination->top, destination->right - destination->left,
                    destination->bottom - destination->top};
  }
  // A destination whose right equals its left gives w = 0, so nothing is shown.
  return to->w > 0 && to->h > 0;
}
