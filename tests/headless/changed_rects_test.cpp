// The rectangles a binding shows of the back buffer: they cover every chunk that
// changed, stay inside the part asked for, and for the changes of a frame of
// rings are few and hold not much more than the changed pixels.
#include "screen/memory/changed_rects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_objects.h"

namespace {
struct Buffer {
  MemoryScreenDevice device{};

  Buffer(int32_t width, int32_t height, int32_t pitch) {
    MemorySurface& b = device.backBuffer;
    b.width = width;
    b.height = height;
    b.pitch = pitch;
    b.pixels.Allocate(static_cast<size_t>(pitch) * height);
    device.changed.Allocate(ChunkMarkWords(b.pixels.size()) * 8);
  }
  // Marks the chunk that holds pixel (x, y).
  void Change(int32_t x, int32_t y) {
    const size_t byte = static_cast<size_t>(y) * device.backBuffer.pitch + x * 4;
    MarkChunk(MarkWords(device.changed), byte / kWriteMarkBytes);
  }
  bool Changed(int32_t x, int32_t y) const {
    const size_t byte = static_cast<size_t>(y) * device.backBuffer.pitch + x * 4;
    return IsChunkMarked(MarkWords(device.changed), byte / kWriteMarkBytes);
  }
};

bool Inside(const PixelRect& r, int32_t x, int32_t y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Every changed pixel inside source lies in a rectangle, and every rectangle in source.
void ExpectCovered(const Buffer& buffer, const PixelRect& source,
                   const std::vector<PixelRect>& rects) {
  for (const PixelRect& r : rects) {
    ASSERT_GT(r.w, 0);
    ASSERT_GT(r.h, 0);
    ASSERT_TRUE(Inside(source, r.x, r.y) && Inside(source, r.x + r.w - 1, r.y + r.h - 1))
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  for (int32_t y = source.y; y < source.y + source.h; ++y) {
    for (int32_t x = source.x; x < source.x + source.w; ++x) {
      if (!buffer.Changed(x, y)) continue;
      bool covered = false;
      for (const PixelRect& r : rects) covered = covered || Inside(r, x, y);
      ASSERT_TRUE(covered) << "changed pixel " << x << "," << y << " is not shown";
    }
  }
}

TEST(ChangedRectsTest, NothingChangedGivesNoRectangles) {
  Buffer buffer(640, 480, 640 * 4);
  std::vector<PixelRect> rects;
  CollectChangedRects(buffer.device, PixelRect{0, 0, 640, 480}, &rects);
  EXPECT_TRUE(rects.empty());
}

// Scattered changes on buffers whose rows are and are not whole chunks, all of
// the buffer and a part of it asked for.
TEST(ChangedRectsTest, EveryChangedChunkIsCovered) {
  struct Case {
    int32_t width, height, pitch;
    PixelRect source;
  };
  const Case cases[] = {
      {320, 240, 320 * 4, {0, 0, 320, 240}},
      {37, 9, 37 * 4, {0, 0, 37, 9}},
      {37, 9, 40 * 4, {0, 0, 37, 9}},
      {1, 1, 4, {0, 0, 1, 1}},
      {1, 10, 4, {0, 0, 1, 10}},
      {10, 1, 40, {0, 0, 10, 1}},
      {320, 240, 320 * 4, {50, 30, 101, 77}},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    Buffer buffer(c.width, c.height, c.pitch);
    const int32_t count = 1 + c.width * c.height / 200;
    for (int32_t k = 0; k < count; ++k) {
      buffer.Change(static_cast<int32_t>(random() % c.width),
                    static_cast<int32_t>(random() % c.height));
    }
    std::vector<PixelRect> rects;
    CollectChangedRects(buffer.device, c.source, &rects);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
    ExpectCovered(buffer, c.source, rects);
  }
}

// What a frame of the saver changes at 1920x1080: two rings fading in, each a
// band some twenty pixels wide. A request costs about what a few thousand pixels
// do: a few dozen requests, and at most twice the changed pixels (rectangles of
// 16-pixel cells were three times them, in a hundred requests).
TEST(ChangedRectsTest, RingsGiveFewRectanglesOfLittleMoreThanTheirPixels) {
  Buffer buffer(1920, 1080, 1920 * 4);
  struct Ring {
    double x, y, inner, outer;
  };
  const Ring rings[] = {{700, 500, 380, 400}, {760, 540, 180, 200}};
  for (int32_t y = 0; y < 1080; ++y) {
    for (int32_t x = 0; x < 1920; ++x) {
      for (const Ring& r : rings) {
        const double d = std::hypot(x - r.x, y - r.y);
        if (d >= r.inner && d < r.outer) buffer.Change(x, y);
      }
    }
  }
  int64_t changedPixels = 0;
  for (int32_t y = 0; y < 1080; ++y) {
    for (int32_t x = 0; x < 1920; ++x) changedPixels += buffer.Changed(x, y) ? 1 : 0;
  }
  const PixelRect whole{0, 0, 1920, 1080};
  std::vector<PixelRect> rects;
  CollectChangedRects(buffer.device, whole, &rects);
  ExpectCovered(buffer, whole, rects);
  int64_t shownPixels = 0;
  for (const PixelRect& r : rects) shownPixels += int64_t{r.w} * r.h;
  EXPECT_LE(rects.size(), 48u);
  EXPECT_LE(shownPixels, changedPixels * 2)
      << rects.size() << " rectangles of " << shownPixels << " pixels for " << changedPixels;
}
}  // namespace
