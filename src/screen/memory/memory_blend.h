// The blend of the headless device's textured quad: every byte moves from the
// target's towards the texel's, S × a + D × (1 − a) rounded to nearest, where a is
// the texel's alpha times the quad's intensity over 255².
#pragma once

#include <cstddef>
#include <cstdint>

// The blend reports what it changed in chunks of this many bytes from the start of
// the pixels it was given.
constexpr size_t kBlendChunkBytes = 64;

// One byte of the blend; alpha is the texel's alpha times the intensity (0 to 255²).
uint8_t BlendByte(uint32_t source, uint32_t destination, uint32_t alpha);

// Blends count texels over the pixels of target, all four bytes of each pixel.
// Chunks the blend leaves as they were are not written. With keep, a chunk about
// to change for the first time is first copied to the same place in keep, and
// kept[chunk] is set; chunks already marked are overwritten without a copy.
void BlendTexels(uint8_t* target, const uint8_t* texels, int32_t count, uint32_t intensity,
                 uint8_t* keep, uint8_t* kept);
