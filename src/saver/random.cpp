// The saver's random generator: two tables of 17 words, lag 10, rotations by
// 19 and 27 bits. Seeded on first use from the thread id and the tick count.
#include <cstdint>

#include "runtime/clock.h"
#include "saver/saver.h"

namespace {
struct GeneratorState {
  uint32_t t1[17];
  uint32_t t2[17];
  int32_t p1;
  int32_t p2;
  bool seeded;
};
GeneratorState generator;

constexpr uint32_t kMultiplier = 2891336453u;

uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

// Writes r and s at p1 from the words at p1 and p2; both positions move down together and wrap
// from 0 to 16, so p2 stays 10 ahead of p1 modulo 17, as in p1 0, p2 10, then 16, 9.
uint32_t StepGenerator() {
  GeneratorState& g = generator;
  uint32_t r = RotateLeft(g.t2[g.p1], 19) + g.t2[g.p2];
  uint32_t s = RotateLeft(g.t1[g.p1], 27) + g.t1[g.p2];
  g.t1[g.p1] = r;
  g.t2[g.p1] = s;
  if (--g.p1 < 0) g.p1 = 16;
  if (--g.p2 < 0) g.p2 = 16;
  return r;
}
}  // namespace

void SeedRandom(uint32_t seed) {
  GeneratorState& g = generator;
  g.seeded = true;
  uint32_t x = seed;
  for (int k = 0; k < 17; ++k) {
    x = x * kMultiplier + 1;
    g.t2[k] = x;
    x = x * kMultiplier + 1;
    g.t1[k] = x;
  }
  g.p1 = 0;
  g.p2 = 10;
  // The first 31 results are stepped past so both tables are mixed before the first one is used.
  for (int k = 0; k < 31; ++k) StepGenerator();
}

int32_t RandomUpTo(int32_t max) {
  if (!generator.seeded) SeedRandom(Clock().CurrentThreadId() ^ Clock().TickCount());
  uint32_t r = StepGenerator();
  // The result lies in 0 to max, taken from the top 32 bits of r times max+1: max 9 and r of 2^31
  // give (2^31*10)>>32 = 5.
  uint32_t m = static_cast<uint32_t>(max) + 1u;
  // A max of -1 wraps m to 0, and the whole 32-bit word is returned as it is.
  if (m == 0) return static_cast<int32_t>(r);
  return static_cast<int32_t>((static_cast<uint64_t>(r) * m) >> 32);
}

RgbColour MakeRgb(int32_t red, int32_t green, int32_t blue) {
  return static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u +
         static_cast<uint32_t>(blue) * 65536u;
}
