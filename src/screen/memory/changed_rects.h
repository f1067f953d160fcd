// Which parts of the memory device's back buffer changed since its last Present,
// as a few rectangles: what a binding that shows the picture its own way copies
// to the display, and no more.
#pragma once

#include <cstdint>
#include <vector>

struct MemoryScreenDevice;

struct PixelRect {
  int32_t x, y, w, h;
};

// The part of a and b that lies in both; false (and *both untouched) when none does.
bool IntersectPixelRects(const PixelRect& a, const PixelRect& b, PixelRect* both);

// Appends to rects the rectangles, inside source, that cover every chunk of the
// back buffer changed since the last Present.
void CollectChangedRects(const MemoryScreenDevice& device, const PixelRect& source,
                         std::vector<PixelRect>* rects);
