// Changed chunks are gathered into cells of a chunk's width and a band's height,
// and the cells joined into a few rectangles that hold little else.
#include "screen/memory/changed_rects.h"

#include <algorithm>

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

// Per row of the back buffer, its cells that hold chunks changed since the last
// Present, a bit per cell: a band's runs come from the union of its rows, and a
// run's rows from the rows whose bits meet it, whatever the number of chunks.
struct ChangedRows {
  std::vector<uint64_t> bits;
  size_t wordsPerRow;
};
ChangedRows changedRows;

uint64_t* RowBits(size_t row) {
  return &changedRows.bits[row * changedRows.wordsPerRow];
}

// Marks the cells of pixels [x0, x1) of row y.
void MarkCells(int32_t y, int32_t x0, int32_t x1) {
  uint64_t* row = RowBits(static_cast<size_t>(y));
  for (int32_t cell = x0 / kCellPixels; cell <= (x1 - 1) / kCellPixels; ++cell) {
    row[cell / 64] |= uint64_t{1} << (cell % 64);
  }
}

// The count (1 to 64) bits of words from bit at on, past the words' end none.
uint64_t BitsAt(const uint64_t* words, size_t wordCount, size_t at, size_t count) {
  const size_t w = at / 64, shift = at % 64;
  uint64_t bits = w < wordCount ? words[w] >> shift : 0;
  if (shift != 0 && w + 1 < wordCount) bits |= words[w + 1] << (64 - shift);
  return count < 64 ? bits & ((uint64_t{1} << count) - 1) : bits;
}

// The cells of the back buffer that hold chunks changed since the last Present.
// Where rows are whole chunks (widths in multiples of 16) a chunk is a cell's
// width of one row, and a row's cells are its run of chunk marks.
void MarkChangedCells(const MemoryScreenDevice& d, int32_t cellsWide) {
  const MemorySurface& b = d.backBuffer;
  const size_t bytes = b.pixels.size(), rowBytes = static_cast<size_t>(b.width) * 4;
  const uint64_t* changed = MarkWords(d.changed);
  const size_t markWords = ChunkMarkWords(bytes);
  if (b.pitch % kWriteMarkBytes == 0 && kWriteMarkBytes == 4 * kCellPixels) {
    const size_t chunksPerRow = b.pitch / kWriteMarkBytes;
    for (int32_t y = 0; y < b.height; ++y) {
      uint64_t* row = RowBits(static_cast<size_t>(y));
      const size_t first = static_cast<size_t>(y) * chunksPerRow;
      for (size_t k = 0; k < changedRows.wordsPerRow; ++k) {
        const size_t count = std::min<size_t>(64, static_cast<size_t>(cellsWide) - k * 64);
        row[k] = BitsAt(changed, markWords, first + k * 64, count);
      }
    }
    return;
  }
  for (size_t w = 0; w < markWords; ++w) {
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
                    static_cast<int32_t>((to + 3) / 4));
        }
      }
    }
  }
}

// The first bit set in words at or after from; count (one past the last bit) where none is.
int32_t NextSet(const uint64_t* words, int32_t from, int32_t count) {
  if (from >= count) return count;
  size_t w = static_cast<size_t>(from) / 64;
  uint64_t bits = words[w] & (~uint64_t{0} << (from % 64));
  const size_t wordCount = (static_cast<size_t>(count) + 63) / 64;
  while (bits == 0) {
    if (++w == wordCount) return count;
    bits = words[w];
  }
  return std::min(count, static_cast<int32_t>(w * 64) + __builtin_ctzll(bits));
}

// Whether any of bits [from, to) is set.
bool AnySet(const uint64_t* words, int32_t from, int32_t to) {
  return NextSet(words, from, to) < to;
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
std::vector<uint64_t> bandCells;  // the cells any row of a band changed in
}  // namespace

// Rectangles of the back buffer over the changed cells inside source: per band,
// runs of changed cells with short gaps, cut to the rows that changed, joined
// down the bands where little is added.
void CollectChangedRects(const MemoryScreenDevice& d, const PixelRect& source,
                         std::vector<PixelRect>* rects) {
  const MemorySurface& b = d.backBuffer;
  const int32_t cellsWide = (b.width + kCellPixels - 1) / kCellPixels;
  const int32_t bands = (b.height + kBandRows - 1) / kBandRows;
  changedRows.wordsPerRow = (static_cast<size_t>(cellsWide) + 63) / 64;
  changedRows.bits.assign(changedRows.wordsPerRow * static_cast<size_t>(b.height), 0);
  MarkChangedCells(d, cellsWide);
  std::vector<uint64_t>& any = bandCells;
  above.clear();
  for (int32_t band = 0; band < bands; ++band) {
    const int32_t rows = std::min(kBandRows, b.height - band * kBandRows);
    const uint64_t* first = RowBits(static_cast<size_t>(band) * kBandRows);
    any.assign(first, first + changedRows.wordsPerRow);
    for (int32_t row = 1; row < rows; ++row) {
      const uint64_t* bits = first + static_cast<size_t>(row) * changedRows.wordsPerRow;
      for (size_t k = 0; k < changedRows.wordsPerRow; ++k) any[k] |= bits[k];
    }
    now.clear();
    for (int32_t cell = NextSet(any.data(), 0, cellsWide); cell < cellsWide;) {
      int32_t end = cell + 1;
      for (int32_t next = NextSet(any.data(), end, cellsWide);
           next < cellsWide && next - end <= kJoinCells;
           next = NextSet(any.data(), end, cellsWide)) {
        end = next + 1;
      }
      int32_t top = 0, bottom = rows - 1;
      const auto meets = [&](int32_t row) {
        return AnySet(first + static_cast<size_t>(row) * changedRows.wordsPerRow, cell, end);
      };
      while (!meets(top)) ++top;
      while (!meets(bottom)) --bottom;
      AddRun(PixelRect{cell * kCellPixels, band * kBandRows + top, (end - cell) * kCellPixels,
                       bottom - top + 1},
             &above, &now);
      cell = NextSet(any.data(), end, cellsWide);
    }
    Emit(above, false, source, rects);
    std::swap(above, now);
  }
  Emit(above, true, source, rects);
}
