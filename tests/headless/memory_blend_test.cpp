// The headless device's blend against its definition, S × a + D × (1 − a)
// rounded to nearest with a = texel alpha × intensity / 255²: every pair of bytes
// at every intensity, translucent texels, the chunks it settles and keeps; each
// over all chunks and over the active ones, with AVX2, SSE2 and neither.
#include "screen/memory/memory_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int32_t kChunkPixels = static_cast<int32_t>(kWriteMarkBytes / 4);

// How a run is blended: all of it, or its chunks all marked active; the widest path.
struct Way {
  bool active;
  BlendPath path;
};
const Way kWays[] = {{false, BlendPath::Avx2}, {false, BlendPath::Sse2}, {false, BlendPath::Plain},
                     {true, BlendPath::Avx2},  {true, BlendPath::Sse2},  {true, BlendPath::Plain}};
const BlendPath kPaths[] = {BlendPath::Avx2, BlendPath::Sse2, BlendPath::Plain};

void BlendAway(const Way& way, uint8_t* target, const uint8_t* texels, int32_t count,
               uint32_t intensity) {
  LimitBlendPath(way.path);
  const size_t bytes = static_cast<size_t>(count) * 4;
  if (way.active) {
    std::vector<uint64_t> active(ChunkMarkWords(bytes), 0), changed(active.size(), 0);
    MarkAllChunks(active.data(), (bytes + kWriteMarkBytes - 1) / kWriteMarkBytes);
    BlendActiveChunks(target, texels, count, intensity, active.data(), changed.data(), nullptr);
  } else {
    BlendTexels(target, texels, count, intensity);
  }
  LimitBlendPath(BlendPath::Avx2);
}

uint8_t Expected(uint32_t source, uint32_t destination, uint32_t alpha) {
  const uint32_t full = 255 * 255;
  return static_cast<uint8_t>((source * alpha + destination * (full - alpha) + full / 2) / full);
}

struct Pair {
  uint8_t source, destination;
};

// Every pair, nearest first: pairs a blend leaves alone fill whole chunks together,
// and the first pairs it moves fill the chunks after them.
std::vector<Pair> PairsByDistance() {
  std::vector<Pair> pairs;
  for (int32_t s = 0; s < 256; ++s) {
    for (int32_t d = 0; d < 256; ++d)
      pairs.push_back({static_cast<uint8_t>(s), static_cast<uint8_t>(d)});
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](Pair a, Pair b) {
    return std::abs(a.source - a.destination) < std::abs(b.source - b.destination);
  });
  return pairs;
}

TEST(MemoryBlendTest, OpaqueTexelsBlendEveryPairOfBytesAtEveryIntensityAsDefined) {
  const std::vector<Pair> pairs = PairsByDistance();
  const size_t pixels = (pairs.size() + 2) / 3;
  // Colour bytes carry the pairs; the fourth bytes are opaque texels over 255.
  std::vector<uint8_t> texels(pixels * 4, 255), start(pixels * 4, 255);
  for (size_t k = 0; k < pairs.size(); ++k) {
    const size_t at = k / 3 * 4 + k % 3;
    texels[at] = pairs[k].source;
    start[at] = pairs[k].destination;
  }
  std::vector<uint8_t> target(start.size());
  for (const Way& way : kWays) {
    for (uint32_t intensity = 0; intensity < 256; ++intensity) {
      target = start;
      BlendAway(way, target.data(), texels.data(), static_cast<int32_t>(pixels), intensity);
      for (size_t k = 0; k < target.size(); ++k) {
        ASSERT_EQ(target[k], Expected(texels[k], start[k], 255 * intensity))
            << "active " << way.active << " path " << static_cast<int>(way.path) << " intensity "
            << intensity << " S " << int(texels[k]) << " D " << int(start[k]);
      }
    }
  }
}

TEST(MemoryBlendTest, TranslucentTexelsAmongOpaqueOnesBlendByTheirOwnAlpha) {
  // Runs of every length up to three chunks, so that whole and partial chunks and
  // chunks with one translucent texel all occur, each from a different start.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<uint8_t>(seed >> 24);
  };
  for (int32_t count = 1; count <= 3 * kChunkPixels; ++count) {
    for (uint32_t intensity : {1u, 30u, 128u, 255u}) {
      std::vector<uint8_t> texels(count * 4 + 4), start(count * 4 + 4);
      for (uint8_t& b : texels) b = next();
      for (uint8_t& b : start) b = next();
      for (int32_t x = 0; x < count; ++x) {
        if (next() % 4 != 0) texels[x * 4 + 3] = 255;  // most texels opaque
      }
      for (const Way& way : kWays) {
        std::vector<uint8_t> target = start;
        BlendAway(way, target.data(), texels.data(), count, intensity);
        for (int32_t k = 0; k < count * 4; ++k) {
          ASSERT_EQ(target[k], Expected(texels[k], start[k], texels[k | 3] * intensity))
              << "active " << way.active << " path " << static_cast<int>(way.path) << " count "
              << count << " intensity " << intensity << " byte " << k;
        }
        EXPECT_EQ(target[count * 4], start[count * 4]) << "nothing written past the run";
      }
    }
  }
}

TEST(MemoryBlendTest, SettlesChunksItLeavesAndKeepsTheOldPixelsOfOthersBeforeTheirFirstChange) {
  constexpr int32_t kCount = 4 * kChunkPixels + 5;  // four whole chunks and a part
  constexpr size_t kChunk = kWriteMarkBytes;
  std::vector<uint8_t> texels(kCount * 4, 255), target(kCount * 4, 255);
  // 0: opaque texels as the target, nothing moves. 1: the same with a translucent
  // texel. 2: one byte moves. 3: every byte moves, but it is marked kept already.
  // 4 (the part): every byte moves.
  texels[kChunk + 3] = target[kChunk + 3] = 100;
  texels[2 * kChunk + 5] = 0;
  std::fill(texels.begin() + 3 * kChunk, texels.end(), 0);
  for (int32_t x = 3 * kChunkPixels; x < kCount; ++x) texels[x * 4 + 3] = 255;
  const std::vector<uint8_t> start = target;
  for (BlendPath path : kPaths) {
    SCOPED_TRACE(static_cast<int>(path));
    target = start;
    std::vector<uint8_t> keep(kCount * 4, 7);
    uint64_t changed = 0b01000, active = 0b11111;
    LimitBlendPath(path);
    BlendActiveChunks(target.data(), texels.data(), kCount, 128, &active, &changed, keep.data());

    EXPECT_EQ(changed, 0b11100u);
    EXPECT_EQ(active, 0b11100u) << "the chunks left as they were are settled";
    const uint8_t keptByte[] = {7, 7, 255, 7, 255};
    for (size_t k = 0; k < keep.size(); ++k) {
      ASSERT_EQ(keep[k], keptByte[k / kChunk]) << "byte " << k;
    }
    EXPECT_EQ(target[2 * kChunk + 5], 127);
    EXPECT_EQ(target[3 * kChunk], 127);
    EXPECT_EQ(target[4 * kChunk], 127);

    // Blended again with only chunk 1 active and chunk 0's texels now black: chunk 0
    // is not touched though it would move, and chunk 1 is settled again.
    std::vector<uint8_t> before = target;
    std::fill(texels.begin(), texels.begin() + kChunk, 0);
    for (size_t k = 3; k < kChunk; k += 4) texels[k] = 255;
    active = 0b00010;
    BlendActiveChunks(target.data(), texels.data(), kCount, 128, &active, &changed, nullptr);
    LimitBlendPath(BlendPath::Avx2);
    EXPECT_EQ(active, 0u);
    EXPECT_EQ(target, before);
    std::fill(texels.begin(), texels.begin() + kChunk, 255);
  }
}
// A run that ends inside a chunk is blended only to its end, on every path, even
// where the texels past it are opaque and would let a whole chunk be taken at once.
TEST(MemoryBlendTest, ARunEndingInsideAChunkWritesNothingPastItsEnd) {
  for (int32_t count : {kChunkPixels - 1, 2 * kChunkPixels - 1, kChunkPixels + 1}) {
    const size_t room = (static_cast<size_t>(count) / kChunkPixels + 1) * kWriteMarkBytes;
    std::vector<uint8_t> texels(room, 255), start(room, 0);
    for (size_t k = 0; k < room; ++k) {
      if (k % 4 != 3) texels[k] = static_cast<uint8_t>(200 + k % 50);
    }
    for (const Way& way : kWays) {
      std::vector<uint8_t> target = start;
      BlendAway(way, target.data(), texels.data(), count, 255);
      for (size_t k = 0; k < room; ++k) {
        const uint8_t expected = k < static_cast<size_t>(count) * 4 ? texels[k] : start[k];
        ASSERT_EQ(target[k], expected)
            << "active " << way.active << " path " << static_cast<int>(way.path) << " count "
            << count << " byte " << k;
      }
    }
  }
}

// Where the exact quotient lies just under a half: alpha 128 at intensity 254 over
// bytes one apart, S = D + 1, gives D + 65024/65025, which rounds to D.
TEST(MemoryBlendTest, TranslucentTexelsRoundToNearestJustBelowAHalf) {
  constexpr int32_t kCount = 85;  // 255 bytes: every D from 0 to 254
  std::vector<uint8_t> texels(kCount * 4), start(kCount * 4);
  for (int32_t p = 0; p < kCount; ++p) {
    for (int32_t c = 0; c < 3; ++c) {
      start[p * 4 + c] = static_cast<uint8_t>(p * 3 + c);
      texels[p * 4 + c] = static_cast<uint8_t>(p * 3 + c + 1);
    }
    texels[p * 4 + 3] = 128;
    start[p * 4 + 3] = 0;
  }
  for (const Way& way : kWays) {
    std::vector<uint8_t> target = start;
    BlendAway(way, target.data(), texels.data(), kCount, 254);
    for (int32_t k = 0; k < kCount * 4; ++k) {
      if (k % 4 == 3) continue;
      ASSERT_EQ(target[k], start[k]) << "active " << way.active << " path "
                                     << static_cast<int>(way.path) << " D " << int(start[k]);
    }
  }
}
}  // namespace
