// Which parts of the memory device's back buffer changed since its last Present,
// as a few rectangles: what a binding that shows the picture its own way copies
// to the display, and no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "window/host.h"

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

// What a Present of a back buffer of width x height shows: `from`, the part
// source asks for cut to the buffer (all of it without a source), and `to`,
// where it goes on the window (destination, or where it lies). False when
// nothing is to be shown.
bool PresentedParts(int32_t width, int32_t height, const WindowRect* source,
                    const WindowRect* destination, PixelRect* from, PixelRect* to);

// Moves every rectangle by (dx, dy) and cuts it to bounds; one left outside is dropped.
void MovePixelRects(std::vector<PixelRect>* rects, int32_t dx, int32_t dy, const PixelRect& bounds);

// Nearest-pixel stretch of source onto destination, as Present does when the
// two differ in size: the 32-bit pixels of `part` (inside destination) are
// taken from `pixels` (rows `pitch` bytes apart) and written to `target`, the
// place of part's first pixel, whose rows are `targetPitch` bytes apart.
void StretchPixels(const uint8_t* pixels, size_t pitch, const PixelRect& source,
                   const PixelRect& destination, const PixelRect& part, uint8_t* target,
                   size_t targetPitch);
