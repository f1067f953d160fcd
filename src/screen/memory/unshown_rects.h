// What a buffer (or a window) has not yet shown of the picture: a short list
// of rectangles, which becomes "all of it" once the list grows too long to be
// worth copying rectangle by rectangle.
#pragma once

#include <vector>

#include "screen/memory/pixel_rect.h"

struct UnshownRects {
  bool whole;  // all of it must be shown; rects is then empty
  std::vector<PixelRect> rects;
};

// Adds r to what is not yet shown.
void AddUnshown(UnshownRects* unshown, const PixelRect& r);
// Everything is to be shown.
void MarkAllUnshown(UnshownRects* unshown);
// Everything is shown.
void ClearUnshown(UnshownRects* unshown);
