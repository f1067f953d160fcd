#include "screen/memory/unshown_rects.h"

#include <cstddef>

namespace {
// Past this many rectangles, copying all of it costs less than following them.
constexpr size_t kMaximumUnshownRects = 256;
}  // namespace

void AddUnshown(UnshownRects* unshown, const PixelRect& r) {
  if (unshown->whole) return;
  if (unshown->rects.size() >= kMaximumUnshownRects) {
    MarkAllUnshown(unshown);
    return;
  }
  unshown->rects.push_back(r);
}

void MarkAllUnshown(UnshownRects* unshown) {
  unshown->rects.clear();
  unshown->whole = true;
}

void ClearUnshown(UnshownRects* unshown) {
  unshown->rects.clear();
  unshown->whole = false;
}
