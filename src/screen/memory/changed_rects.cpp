// Changed chunks are gathered into cells of a chunk's width and a band's height,
// and the cells joined into a few rectangles that hold little else.
#include "screen/memory/changed_rects.h"

#include <algorithm>
#include <cstring>

#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_objects.h"

namespace {
// Changed chunks are gathered in cells of a chunk's width (16 pixels) and a band's
// height; per band, runs of cells with short gaps become rectangles of the rows
// that changed in them, and rectangles of consecutive bands are joined where
// that adds few unchanged pixels: every request costs the X server about as
// much as copying a few thousand pixels.
constexpr int32_t kCellPixels = 16;
constexpr int32_t kBandRows = 16;
constexpr int32_t kJoinCells = 2;
constexpr int64_t kJoinWastePixels = 2048;

// The rows of a cell's band that changed, as offsets in the band; none where top > bottom.
struct CellRows {
  uint8_t top, bottom;
};
constexpr CellRows kUnchanged{kBandRows, 0};

std::vector<CellRows> changedCells;  // per cell of the back buffer, since the last Present

void MarkCell(size_t row, size_t column, int32_t cellsWide) {
  CellRows& c = changedCells[row / kBandRows * static_cast<size_t>(cellsWide) + column];
  const auto offset = static_cast<uint8_t>(row % kBandRows);
  if (offset < c.top) c.top = offset;
  if (offset > c.bottom) c.bottom = offset;
}

// Marks the cells of pixels [x0, x1) of row y.
void MarkCells(int32_t y, int32_t x0, int32_t x1, int32_t cellsWide) {
  for (int32_t cell = x0 / kCellPixels; cell <= (x1 - 1) / kCellPixels; ++cell) {
    MarkCell(static_cast<size_t>(y), static_cast<size_t>(cell), cellsWide);
  }
}

// The cells of the back buffer that hold chunks changed since the last Present.
// Where rows are whole chunks (widths in multiples of 16) a chunk is a cell's
// width of one row, and the chunks of a word are walked along their rows.
void MarkChangedCells(const MemoryScreenDevice& d, int32_t cellsWide) {
  const MemorySurface& b = d.backBuffer;
  const size_t bytes = b.pixels.size(), rowBytes = static_cast<size_t>(b.width) * 4;
  const uint64_t* changed = MarkWords(d.changed);
  const bool whole = b.pitch % kWriteMarkBytes == 0 && kWriteMarkBytes == 4 * kCellPixels;
  const size_t chunksPerRow = b.pitch / kWriteMarkBytes;
  for (size_t w = 0; w < ChunkMarkWords(bytes); ++w) {
    if (changed[w] == 0) continue;
    if (whole) {
      const size_t firstRow = w * 64 / chunksPerRow, firstColumn = w * 64 % chunksPerRow;
      for (uint64_t bits = changed[w]; bits != 0; bits &= bits - 1) {
        size_t row = firstRow, column = firstColumn + static_cast<size_t>(__builtin_ctzll(bits));
        while (column >= chunksPerRow) {
          column -= chunksPerRow;
          ++row;
        }
        MarkCell(row, column, cellsWide);
      }
      continue;
    }
    for (uint64_t bits = changed[w]; bits != 0; bits &= bits - 1) {
      const size_t chunk = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      const size_t first = chunk * kWriteMarkBytes;
      const size_t last = std::min(first + kWriteMarkBytes, bytes) - 1;
      for (size_t y = first / b.pitch; y <= last / b.pitch; ++y) {
        const size_t rowStart = y * b.pitch;
        const size_t from = std::max(first, rowStart) - rowStart;
        const size_t to = std::min(last + 1 - rowStart, rowBytes);
        if (from < to) {
          MarkCells(static_cast<int32_t>(y), static_cast<int32_t>(from / 4),
                    static_cast<int32_t>((to + 3) / 4), cellsWide);
        }
      }
    }
  }
}

// A rectangle being built over consecutive bands, and the pixels of its runs.
struct Growing {
  PixelRect rect;
  int64_t runPixels;
  bool continued;  // a run of the band now walked joined it
};

int64_t Area(const PixelRect& r) {
  return int64_t{r.w} * r.h;
}

PixelRect Bounds(const PixelRect& a, const PixelRect& b) {
  const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int32_t x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// Joins the run to a rectangle of the band above that it touches, where that adds
// few pixels no run holds; else starts a rectangle of its own.
void AddRun(const PixelRect& run, std::vector<Growing>* above, std::vector<Growing>* now) {
  for (Growing& g : *above) {
    if (g.continued || g.rect.x > run.x + run.w || run.x > g.rect.x + g.rect.w) continue;
    const PixelRect joined = Bounds(g.rect, run);
    if (Area(joined) - g.runPixels - Area(run) > kJoinWastePixels) continue;
    g.continued = true;
    now->push_back(Growing{joined, g.runPixels + Area(run), false});
    return;
  }
  now->push_back(Growing{run, Area(run), false});
}

void Emit(const std::vector<Growing>& rects, bool all, const PixelRect& source,
          std::vector<PixelRect>* out) {
  for (const Growing& g : rects) {
    PixelRect part;
    if ((all || !g.continued) && IntersectPixelRects(g.rect, source, &part)) out->push_back(part);
  }
}

std::vector<Growing> above, now;
}  // namespace

bool IntersectPixelRects(const PixelRect& a, const PixelRect& b, PixelRect* both) {
  const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x0 >= x1 || y0 >= y1) return false;
  *both = PixelRect{x0, y0, x1 - x0, y1 - y0};
  return true;
}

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
  return to->w > 0 && to->h > 0;
}

void MovePixelRects(std::vector<PixelRect>* rects, int32_t dx, int32_t dy,
                    const PixelRect& bounds) {
  size_t kept = 0;
  for (const PixelRect& r : *rects) {
    const PixelRect moved{r.x + dx, r.y + dy, r.w, r.h};
    PixelRect inside;
    if (IntersectPixelRects(moved, bounds, &inside)) (*rects)[kept++] = inside;
  }
  rects->resize(kept);
}

void StretchPixels(const uint8_t* pixels, size_t pitch, const PixelRect& source,
                   const PixelRect& destination, const PixelRect& part, uint8_t* target,
                   size_t targetPitch) {
  for (int32_t y = 0; y < part.h; ++y) {
    const int64_t sy = source.y + int64_t{part.y + y - destination.y} * source.h / destination.h;
    const uint8_t* line = pixels + static_cast<size_t>(sy) * pitch;
    uint8_t* row = target + static_cast<size_t>(y) * targetPitch;
    for (int32_t x = 0; x < part.w; ++x) {
      const int64_t sx = source.x + int64_t{part.x + x - destination.x} * source.w / destination.w;
      std::memcpy(row + static_cast<size_t>(x) * 4, line + sx * 4, 4);
    }
  }
}

// Rectangles of the back buffer over the changed cells inside source: per band,
// runs of changed cells with short gaps, cut to the rows that changed, joined
// down the bands where little is added.
void CollectChangedRects(const MemoryScreenDevice& d, const PixelRect& source,
                         std::vector<PixelRect>* rects) {
  const MemorySurface& b = d.backBuffer;
  const int32_t cellsWide = (b.width + kCellPixels - 1) / kCellPixels;
  const int32_t bands = (b.height + kBandRows - 1) / kBandRows;
  changedCells.assign(static_cast<size_t>(cellsWide) * bands, kUnchanged);
  MarkChangedCells(d, cellsWide);
  above.clear();
  for (int32_t band = 0; band < bands; ++band) {
    const CellRows* cells = &changedCells[static_cast<size_t>(band) * cellsWide];
    now.clear();
    for (int32_t cell = 0; cell < cellsWide;) {
      if (cells[cell].top > cells[cell].bottom) {
        ++cell;
        continue;
      }
      int32_t end = cell + 1, top = cells[cell].top, bottom = cells[cell].bottom;
      for (int32_t next = end; next < cellsWide && next - end <= kJoinCells; ++next) {
        if (cells[next].top > cells[next].bottom) continue;
        end = next + 1;
        top = std::min<int32_t>(top, cells[next].top);
        bottom = std::max<int32_t>(bottom, cells[next].bottom);
      }
      AddRun(PixelRect{cell * kCellPixels, band * kBandRows + top, (end - cell) * kCellPixels,
                       bottom - top + 1},
             &above, &now);
      cell = end;
    }
    Emit(above, false, source, rects);
    std::swap(above, now);
  }
  Emit(above, true, source, rects);
}
