// Changed chunks are gathered into cells of a chunk's width and a band's height,
// and the cells along a band joined into rectangles.
#include "screen/memory/changed_rects.h"

#include <algorithm>

#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_objects.h"

namespace {
// Changed chunks are shown in cells of a chunk's width (16 pixels) and a band's
// height, joined along their band into one rectangle where they lie this close.
constexpr int32_t kCellPixels = 16;
constexpr int32_t kBandRows = 16;
constexpr int32_t kJoinCells = 2;

std::vector<uint8_t> changedCells;  // per cell of the back buffer: changed since the last Present

// Marks the cells of pixels [x0, x1) of row y.
void MarkCells(int32_t y, int32_t x0, int32_t x1, int32_t cellsWide) {
  uint8_t* band = &changedCells[static_cast<size_t>(y / kBandRows) * cellsWide];
  for (int32_t cell = x0 / kCellPixels; cell <= (x1 - 1) / kCellPixels; ++cell) band[cell] = 1;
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
        changedCells[row / kBandRows * cellsWide + column] = 1;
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

}  // namespace

bool IntersectPixelRects(const PixelRect& a, const PixelRect& b, PixelRect* both) {
  const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x0 >= x1 || y0 >= y1) return false;
  *both = PixelRect{x0, y0, x1 - x0, y1 - y0};
  return true;
}

// Rectangles of the back buffer over the changed cells inside source: per band of
// cells, runs of changed cells with short gaps joined.
void CollectChangedRects(const MemoryScreenDevice& d, const PixelRect& source,
                         std::vector<PixelRect>* rects) {
  const MemorySurface& b = d.backBuffer;
  const int32_t cellsWide = (b.width + kCellPixels - 1) / kCellPixels;
  const int32_t bands = (b.height + kBandRows - 1) / kBandRows;
  changedCells.assign(static_cast<size_t>(cellsWide) * bands, 0);
  MarkChangedCells(d, cellsWide);
  for (int32_t band = 0; band < bands; ++band) {
    const uint8_t* cells = &changedCells[static_cast<size_t>(band) * cellsWide];
    for (int32_t cell = 0; cell < cellsWide;) {
      if (!cells[cell]) {
        ++cell;
        continue;
      }
      int32_t end = cell + 1;
      for (int32_t next = end; next < cellsWide && next - end <= kJoinCells; ++next) {
        if (cells[next]) end = next + 1;
      }
      PixelRect cellRect{cell * kCellPixels, band * kBandRows, (end - cell) * kCellPixels,
                         kBandRows};
      PixelRect part;
      if (IntersectPixelRects(cellRect, source, &part)) rects->push_back(part);
      cell = end;
    }
  }
}
