// Which parts of the memory device's back buffer changed since its last Present,
// as a few rectangles: what a binding that shows the picture its own way copies
// to the display, and no more.
#pragma once

#include <vector>

#include "screen/memory/pixel_rect.h"

struct MemoryScreenDevice;

// Appends to rects the rectangles, inside source, that cover every chunk of the
// back buffer changed since the last Present.
void CollectChangedRects(const MemoryScreenDevice& device, const PixelRect& source,
                         std::vector<PixelRect>* rects);
