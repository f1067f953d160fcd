// The blend of the headless device, exact for every byte: chunks of opaque texels
// with AVX2 where the processor has it, else with SSE2 where it has that, and any
// other chunk one pixel at a time.
#include "screen/memory/memory_blend.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VENNARK_BLEND_AVX2 1
#define VENNARK_BLEND_SSE2 1
#endif

namespace {
constexpr uint32_t kFullAlpha = 255u * 255u;
constexpr int32_t kChunkPixels = static_cast<int32_t>(kWriteMarkBytes / 4);

struct BlendState {
  BlendPath widest;
};
BlendState state{BlendPath::Avx2};

// Where a blend that tracks chunks notes those it changes.
struct ChangeNotes {
  uint64_t* changed;
  uint8_t* keep;
};

size_t ChunkCount(int32_t pixels) {
  return (static_cast<size_t>(pixels) + kChunkPixels - 1) / kChunkPixels;
}

int32_t PixelsOfChunk(int32_t count, size_t chunk) {
  const int32_t left = count - static_cast<int32_t>(chunk) * kChunkPixels;
  return left < kChunkPixels ? left : kChunkPixels;
}

// Before a chunk is written: its old pixels go to keep the first time, and it is marked.
void NoteChange(const uint8_t* target, size_t chunk, int32_t pixels, const ChangeNotes& notes) {
  if (!notes.changed) return;
  if (notes.keep && !IsChunkMarked(notes.changed, chunk)) {
    const size_t at = chunk * kWriteMarkBytes;
    std::memcpy(notes.keep + at, target + at, static_cast<size_t>(pixels) * 4);
  }
  MarkChunk(notes.changed, chunk);
}

// With an opaque texel a byte stays as it is exactly when x/255 rounds to D, where
// x = S·i + D·(255 − i): when −127 ≤ i·(S − D) ≤ 127, so when S and D are at most
// 127/i apart.
uint8_t Reach(uint32_t intensity) {
  return static_cast<uint8_t>(intensity ? 127 / intensity : 255);
}

bool StaysAsItIs(const uint8_t* pixels, const uint8_t* source, int32_t count, uint8_t reach) {
  uint8_t alphas = 255, apart = 0;
  for (int32_t k = 0; k < count; ++k) alphas &= source[k * 4 + 3];
  for (int32_t k = 0; k < count * 4; ++k) {
    const uint8_t d = source[k] > pixels[k] ? source[k] - pixels[k] : pixels[k] - source[k];
    apart = d > apart ? d : apart;
  }
  return alphas == 255 && apart <= reach;
}

// One chunk, one pixel at a time; unwritten if none changes. True when it changed.
bool BlendChunk(uint8_t* target, const uint8_t* texels, size_t chunk, int32_t count,
                uint32_t intensity, const ChangeNotes& notes) {
  uint8_t* pixels = target + chunk * kWriteMarkBytes;
  const uint8_t* source = texels + chunk * kWriteMarkBytes;
  if (StaysAsItIs(pixels, source, count, Reach(intensity))) return false;
  uint8_t blended[kWriteMarkBytes];
  for (int32_t k = 0; k < count * 4; ++k) {
    blended[k] = BlendByte(source[k], pixels[k], source[k | 3] * intensity);
  }
  if (std::memcmp(blended, pixels, static_cast<size_t>(count) * 4) == 0) return false;
  NoteChange(target, chunk, count, notes);
  std::memcpy(pixels, blended, static_cast<size_t>(count) * 4);
  return true;
}

// Calls blend(chunk) for each chunk marked in active, and unmarks those it leaves
// as they were. Active chunks lie scattered over pictures larger than the caches:
// they are taken in batches, and the pixels of the chunks some places ahead are
// fetched while one is blended.
template <typename Blend>
inline void ForEachActiveChunk(const uint8_t* target, const uint8_t* texels, int32_t count,
                               uint64_t* active, Blend blend) {
  constexpr size_t kBatch = 256, kAhead = 8;
  const size_t chunks = ChunkCount(count);
  const size_t words = (chunks + 63) / 64;
  size_t batch[kBatch];
  for (size_t w = 0; w < words;) {
    size_t queued = 0;
    for (; w < words && queued + 64 <= kBatch; ++w) {
      for (uint64_t bits = active[w]; bits != 0; bits &= bits - 1) {
        batch[queued++] = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      }
    }
    for (size_t k = 0; k < queued; ++k) {
      if (k + kAhead < queued) {
        __builtin_prefetch(target + batch[k + kAhead] * kWriteMarkBytes, 1);
        __builtin_prefetch(texels + batch[k + kAhead] * kWriteMarkBytes, 0);
      }
      const size_t chunk = batch[k];
      if (chunk >= chunks || !blend(chunk)) active[chunk >> 6] &= ~(uint64_t{1} << (chunk & 63));
    }
  }
}

void BlendAllScalar(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity) {
  for (size_t chunk = 0; chunk < ChunkCount(count); ++chunk) {
    BlendChunk(target, texels, chunk, PixelsOfChunk(count, chunk), intensity, ChangeNotes{});
  }
}

void BlendActiveScalar(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity,
                       uint64_t* active, const ChangeNotes& notes) {
  ForEachActiveChunk(target, texels, count, active, [&](size_t chunk) {
    return BlendChunk(target, texels, chunk, PixelsOfChunk(count, chunk), intensity, notes);
  });
}

#ifdef VENNARK_BLEND_AVX2
// For an opaque texel the byte is x/255 rounded to nearest, x = S·i + D·(255 − i).
// One multiply-add of the weights (i, 255 − i) with the bytes less 128 (signed, so
// that it cannot saturate) gives x − 32640; flipping the word's top bit adds 32768,
// and ((x + 128) · 257) >> 16 is the rounded quotient.
__attribute__((target("avx2"))) __m256i BlendOpaque(__m256i texels, __m256i pixels,
                                                    __m256i weights) {
  const __m256i signBytes = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i signWords = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i by257 = _mm256_set1_epi16(257);
  const __m256i s = _mm256_xor_si256(texels, signBytes), d = _mm256_xor_si256(pixels, signBytes);
  __m256i low = _mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(s, d));
  __m256i high = _mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(s, d));
  low = _mm256_mulhi_epu16(_mm256_xor_si256(low, signWords), by257);
  high = _mm256_mulhi_epu16(_mm256_xor_si256(high, signWords), by257);
  return _mm256_packus_epi16(low, high);
}

__attribute__((target("avx2"))) bool StaysAsItIs(__m256i s0, __m256i d0, __m256i s1, __m256i d1,
                                                 __m256i reach) {
  const __m256i apart0 = _mm256_or_si256(_mm256_subs_epu8(s0, d0), _mm256_subs_epu8(d0, s0));
  const __m256i apart1 = _mm256_or_si256(_mm256_subs_epu8(s1, d1), _mm256_subs_epu8(d1, s1));
  const __m256i beyond =
      _mm256_or_si256(_mm256_subs_epu8(apart0, reach), _mm256_subs_epu8(apart1, reach));
  return _mm256_testz_si256(beyond, beyond);
}

struct Avx2Blend {
  uint8_t* target;
  const uint8_t* texels;
  int32_t count;
  uint32_t intensity;
  __m256i alphas, weights, reach;
};

__attribute__((target("avx2"))) Avx2Blend StartAvx2Blend(uint8_t* target, const uint8_t* texels,
                                                         int32_t count, uint32_t intensity) {
  return Avx2Blend{target,
                   texels,
                   count,
                   intensity,
                   _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                   _mm256_set1_epi16(static_cast<int16_t>((255 - intensity) << 8 | intensity)),
                   _mm256_set1_epi8(static_cast<char>(Reach(intensity)))};
}

// A whole chunk of opaque texels in two steps of eight pixels; a chunk with a
// translucent texel, or the part at the end, goes one pixel at a time. With
// opaque texels a chunk that does not stay as it is changes. True when it changed.
__attribute__((target("avx2"))) bool BlendChunkAvx2(const Avx2Blend& b, size_t chunk,
                                                    const ChangeNotes& notes) {
  const int32_t pixels = PixelsOfChunk(b.count, chunk);
  if (pixels < kChunkPixels)
    return BlendChunk(b.target, b.texels, chunk, pixels, b.intensity, notes);
  auto* at = reinterpret_cast<__m256i*>(b.target + chunk * kWriteMarkBytes);
  const auto* from = reinterpret_cast<const __m256i*>(b.texels + chunk * kWriteMarkBytes);
  const __m256i s0 = _mm256_loadu_si256(from), s1 = _mm256_loadu_si256(from + 1);
  if (!_mm256_testc_si256(_mm256_and_si256(s0, s1), b.alphas)) {
    return BlendChunk(b.target, b.texels, chunk, pixels, b.intensity, notes);
  }
  const __m256i d0 = _mm256_loadu_si256(at), d1 = _mm256_loadu_si256(at + 1);
  if (StaysAsItIs(s0, d0, s1, d1, b.reach)) return false;
  NoteChange(b.target, chunk, pixels, notes);
  _mm256_storeu_si256(at, BlendOpaque(s0, d0, b.weights));
  _mm256_storeu_si256(at + 1, BlendOpaque(s1, d1, b.weights));
  return true;
}

__attribute__((target("avx2"))) void BlendAllAvx2(uint8_t* target, const uint8_t* texels,
                                                  int32_t count, uint32_t intensity) {
  const Avx2Blend b = StartAvx2Blend(target, texels, count, intensity);
  for (size_t chunk = 0; chunk < ChunkCount(count); ++chunk) BlendChunkAvx2(b, chunk, {});
}

__attribute__((target("avx2"))) void BlendActiveAvx2(uint8_t* target, const uint8_t* texels,
                                                     int32_t count, uint32_t intensity,
                                                     uint64_t* active, const ChangeNotes& notes) {
  const Avx2Blend b = StartAvx2Blend(target, texels, count, intensity);
  ForEachActiveChunk(target, texels, count, active,
                     [&](size_t chunk) { return BlendChunkAvx2(b, chunk, notes); });
}
#endif

#ifdef VENNARK_BLEND_SSE2
// The same blend as BlendOpaque, eight bytes at a time in words: x = S·i + D·(255 − i)
// is at most 255², so x + 128 fits a word, and ((x + 128) · 257) >> 16 is x/255
// rounded to nearest.
__attribute__((target("sse2"))) __m128i BlendOpaqueHalf(__m128i s, __m128i d, __m128i weight,
                                                        __m128i rest) {
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(s, weight), _mm_mullo_epi16(d, rest));
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

struct Sse2Blend {
  uint8_t* target;
  const uint8_t* texels;
  int32_t count;
  uint32_t intensity;
  __m128i alphas, weight, rest, reach;
};

__attribute__((target("sse2"))) Sse2Blend StartSse2Blend(uint8_t* target, const uint8_t* texels,
                                                         int32_t count, uint32_t intensity) {
  return Sse2Blend{target,
                   texels,
                   count,
                   intensity,
                   _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                   _mm_set1_epi16(static_cast<int16_t>(intensity)),
                   _mm_set1_epi16(static_cast<int16_t>(255 - intensity)),
                   _mm_set1_epi8(static_cast<char>(Reach(intensity)))};
}

// As BlendChunkAvx2, in four steps of four pixels.
__attribute__((target("sse2"))) bool BlendChunkSse2(const Sse2Blend& b, size_t chunk,
                                                    const ChangeNotes& notes) {
  const int32_t pixels = PixelsOfChunk(b.count, chunk);
  if (pixels < kChunkPixels)
    return BlendChunk(b.target, b.texels, chunk, pixels, b.intensity, notes);
  auto* at = reinterpret_cast<__m128i*>(b.target + chunk * kWriteMarkBytes);
  const auto* from = reinterpret_cast<const __m128i*>(b.texels + chunk * kWriteMarkBytes);
  __m128i s[4], d[4], opaque = b.alphas, beyond = _mm_setzero_si128();
  for (int32_t k = 0; k < 4; ++k) {
    s[k] = _mm_loadu_si128(from + k);
    d[k] = _mm_loadu_si128(at + k);
    opaque = _mm_and_si128(opaque, s[k]);
    const __m128i apart = _mm_or_si128(_mm_subs_epu8(s[k], d[k]), _mm_subs_epu8(d[k], s[k]));
    beyond = _mm_or_si128(beyond, _mm_subs_epu8(apart, b.reach));
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(opaque, b.alphas)) != 0xFFFF) {
    return BlendChunk(b.target, b.texels, chunk, pixels, b.intensity, notes);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(beyond, _mm_setzero_si128())) == 0xFFFF) return false;
  NoteChange(b.target, chunk, pixels, notes);
  const __m128i zero = _mm_setzero_si128();
  for (int32_t k = 0; k < 4; ++k) {
    const __m128i low = BlendOpaqueHalf(_mm_unpacklo_epi8(s[k], zero),
                                        _mm_unpacklo_epi8(d[k], zero), b.weight, b.rest);
    const __m128i high = BlendOpaqueHalf(_mm_unpackhi_epi8(s[k], zero),
                                         _mm_unpackhi_epi8(d[k], zero), b.weight, b.rest);
    _mm_storeu_si128(at + k, _mm_packus_epi16(low, high));
  }
  return true;
}

__attribute__((target("sse2"))) void BlendAllSse2(uint8_t* target, const uint8_t* texels,
                                                  int32_t count, uint32_t intensity) {
  const Sse2Blend b = StartSse2Blend(target, texels, count, intensity);
  for (size_t chunk = 0; chunk < ChunkCount(count); ++chunk) BlendChunkSse2(b, chunk, {});
}

__attribute__((target("sse2"))) void BlendActiveSse2(uint8_t* target, const uint8_t* texels,
                                                     int32_t count, uint32_t intensity,
                                                     uint64_t* active, const ChangeNotes& notes) {
  const Sse2Blend b = StartSse2Blend(target, texels, count, intensity);
  ForEachActiveChunk(target, texels, count, active,
                     [&](size_t chunk) { return BlendChunkSse2(b, chunk, notes); });
}
#endif

// The widest path allowed that the processor has.
BlendPath PathToTake() {
#ifdef VENNARK_BLEND_AVX2
  if (state.widest >= BlendPath::Avx2 && __builtin_cpu_supports("avx2")) return BlendPath::Avx2;
#endif
#ifdef VENNARK_BLEND_SSE2
  if (state.widest >= BlendPath::Sse2 && __builtin_cpu_supports("sse2")) return BlendPath::Sse2;
#endif
  return BlendPath::Plain;
}
}  // namespace

uint8_t BlendByte(uint32_t source, uint32_t destination, uint32_t alpha) {
  return static_cast<uint8_t>(
      (source * alpha + destination * (kFullAlpha - alpha) + kFullAlpha / 2) / kFullAlpha);
}

void BlendTexels(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity) {
  const BlendPath path = PathToTake();
#ifdef VENNARK_BLEND_AVX2
  if (path == BlendPath::Avx2) return BlendAllAvx2(target, texels, count, intensity);
#endif
#ifdef VENNARK_BLEND_SSE2
  if (path == BlendPath::Sse2) return BlendAllSse2(target, texels, count, intensity);
#endif
  BlendAllScalar(target, texels, count, intensity);
}

void BlendActiveChunks(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity,
                       uint64_t* active, uint64_t* changed, uint8_t* keep) {
  const ChangeNotes notes{changed, keep};
  const BlendPath path = PathToTake();
#ifdef VENNARK_BLEND_AVX2
  if (path == BlendPath::Avx2) {
    return BlendActiveAvx2(target, texels, count, intensity, active, notes);
  }
#endif
#ifdef VENNARK_BLEND_SSE2
  if (path == BlendPath::Sse2) {
    return BlendActiveSse2(target, texels, count, intensity, active, notes);
  }
#endif
  BlendActiveScalar(target, texels, count, intensity, active, notes);
}

void LimitBlendPath(BlendPath widest) {
  state.widest = widest;
}
