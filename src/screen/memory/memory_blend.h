// The blend of the headless device's textured quad: every byte moves from the
// target's towards the texel's, S × a + D × (1 − a) rounded to nearest, where a is
// the texel's alpha times the quad's intensity over 255².
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

// The blend works and reports in chunks of kWriteMarkBytes from the start of the
// pixels it was given; a set of chunks is a bit per chunk in 64-bit words.

inline size_t ChunkMarkWords(size_t bytes) {
  return (bytes + kWriteMarkBytes * 64 - 1) / (kWriteMarkBytes * 64);
}
inline void MarkChunk(uint64_t* marks, size_t chunk) {
  marks[chunk >> 6] |= uint64_t{1} << (chunk & 63);
}
// Marks chunks [0, count), and none past them.
inline void MarkAllChunks(uint64_t* marks, size_t count) {
  for (size_t w = 0; w < count / 64; ++w) marks[w] = ~uint64_t{0};
  if (count % 64) marks[count / 64] |= (uint64_t{1} << (count % 64)) - 1;
}
inline bool IsChunkMarked(const uint64_t* marks, size_t chunk) {
  return (marks[chunk >> 6] >> (chunk & 63)) & 1;
}

// One byte of the blend; alpha is the texel's alpha times the intensity (0 to 255²).
uint8_t BlendByte(uint32_t source, uint32_t destination, uint32_t alpha);

// Blends count texels over the pixels of target, all four bytes of each pixel.
// Chunks the blend leaves as they were are not written.
void BlendTexels(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity);

// The same blend over only the chunks marked in active. A chunk it leaves as it
// was is settled: its mark in active is cleared, as blending it again could not
// change it. A chunk it changes is marked in changed; with keep, a chunk about to
// change that changed holds no mark for yet is first copied to the same place in
// keep.
void BlendActiveChunks(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity,
                       uint64_t* active, uint64_t* changed, uint8_t* keep);

// For tests and benchmarks: the widest vector path the blend may take where the
// processor has it (processors without AVX2 take SSE2, without that bytes).
enum class BlendPath { Plain, Sse2, Avx2 };
void LimitBlendPath(BlendPath widest);
