// The blend of the headless device, exact for every byte: chunks of opaque texels
// with AVX2 where the processor has it, any other chunk one pixel at a time.
#include "screen/memory/memory_blend.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VENNARK_BLEND_AVX2 1
#endif

namespace {
constexpr uint32_t kFullAlpha = 255u * 255u;
constexpr int32_t kChunkPixels = static_cast<int32_t>(kBlendChunkBytes / 4);

// The chunk's old pixels go to keep before it first changes.
void KeepChunk(const uint8_t* target, int32_t x, int32_t count, uint8_t* keep, uint8_t* kept) {
  const size_t chunk = static_cast<size_t>(x) / kChunkPixels;
  if (!keep || kept[chunk]) return;
  std::memcpy(keep + static_cast<size_t>(x) * 4, target + static_cast<size_t>(x) * 4,
              static_cast<size_t>(count) * 4);
  kept[chunk] = 1;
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

// Pixels [x, x + count) of one chunk, one at a time; unwritten if none changes.
void BlendChunk(uint8_t* target, const uint8_t* texels, int32_t x, int32_t count,
                uint32_t intensity, uint8_t* keep, uint8_t* kept) {
  uint8_t* pixels = target + static_cast<size_t>(x) * 4;
  const uint8_t* source = texels + static_cast<size_t>(x) * 4;
  if (StaysAsItIs(pixels, source, count, Reach(intensity))) return;
  uint8_t blended[kBlendChunkBytes];
  for (int32_t k = 0; k < count * 4; ++k) {
    blended[k] = BlendByte(source[k], pixels[k], source[k | 3] * intensity);
  }
  if (std::memcmp(blended, pixels, static_cast<size_t>(count) * 4) == 0) return;
  KeepChunk(target, x, count, keep, kept);
  std::memcpy(pixels, blended, static_cast<size_t>(count) * 4);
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

// Whole chunks, two steps of eight pixels each; a chunk with a translucent texel
// goes one pixel at a time, and one that stays as it is is left alone. Answers the
// pixels done.
__attribute__((target("avx2"))) int32_t BlendChunksAvx2(uint8_t* target, const uint8_t* texels,
                                                        int32_t count, uint32_t intensity,
                                                        uint8_t* keep, uint8_t* kept) {
  const __m256i alphas = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i weights =
      _mm256_set1_epi16(static_cast<int16_t>((255 - intensity) << 8 | intensity));
  const __m256i reach = _mm256_set1_epi8(static_cast<char>(Reach(intensity)));
  int32_t x = 0;
  for (; x + kChunkPixels <= count; x += kChunkPixels) {
    auto* at = reinterpret_cast<__m256i*>(target + static_cast<size_t>(x) * 4);
    const auto* from = reinterpret_cast<const __m256i*>(texels + static_cast<size_t>(x) * 4);
    const __m256i s0 = _mm256_loadu_si256(from), s1 = _mm256_loadu_si256(from + 1);
    if (!_mm256_testc_si256(_mm256_and_si256(s0, s1), alphas)) {
      BlendChunk(target, texels, x, kChunkPixels, intensity, keep, kept);
      continue;
    }
    const __m256i d0 = _mm256_loadu_si256(at), d1 = _mm256_loadu_si256(at + 1);
    if (StaysAsItIs(s0, d0, s1, d1, reach)) continue;
    KeepChunk(target, x, kChunkPixels, keep, kept);
    _mm256_storeu_si256(at, BlendOpaque(s0, d0, weights));
    _mm256_storeu_si256(at + 1, BlendOpaque(s1, d1, weights));
  }
  return x;
}
#endif
}  // namespace

uint8_t BlendByte(uint32_t source, uint32_t destination, uint32_t alpha) {
  return static_cast<uint8_t>(
      (source * alpha + destination * (kFullAlpha - alpha) + kFullAlpha / 2) / kFullAlpha);
}

void BlendTexels(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity,
                 uint8_t* keep, uint8_t* kept) {
  int32_t x = 0;
#ifdef VENNARK_BLEND_AVX2
  if (__builtin_cpu_supports("avx2")) {
    x = BlendChunksAvx2(target, texels, count, intensity, keep, kept);
  }
#endif
  for (; x < count; x += kChunkPixels) {
    BlendChunk(target, texels, x, count - x < kChunkPixels ? count - x : kChunkPixels, intensity,
               keep, kept);
  }
}
