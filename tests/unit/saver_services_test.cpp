// The saver's own services: the random generator, colours and the ring count.
#include <gtest/gtest.h>

#include "saver/saver.h"

// The draw is cast back to uint32_t and compared with fixed words, which pins the generator's
// sequence for seed 0.
TEST(RandomGenerator, SeedZeroGivesKnownRawWords) {
  SeedRandom(0);
  EXPECT_EQ(static_cast<uint32_t>(RandomUpTo(-1)), 0x8B910D61u);
  EXPECT_EQ(static_cast<uint32_t>(RandomUpTo(-1)), 0xC8AFE081u);
  EXPECT_EQ(static_cast<uint32_t>(RandomUpTo(-1)), 0xA90E502Fu);
}

// After seeding with 12345, the sequence is fixed, and each bound gives its own fixed value.
TEST(RandomGenerator, Seed12345GivesKnownDraws) {
  SeedRandom(12345);
  const int32_t expected[] = {71, 181, 169, 87, 149, 70};
  for (int32_t value : expected) EXPECT_EQ(RandomUpTo(255), value);
  EXPECT_EQ(RandomUpTo(2), 0);
  EXPECT_EQ(RandomUpTo(1919), 1353);
}

// RandomUpTo(n) stays within 0..n inclusive: a bound of 2 yields all of 0, 1 and 2 within 2000
// draws, and a bound of 0 always yields 0.
TEST(RandomGenerator, DrawsStayWithinTheirRange) {
  SeedRandom(7);
  bool seen[3] = {};
  for (int k = 0; k < 2000; ++k) {
    EXPECT_EQ(RandomUpTo(0), 0);
    int32_t small = RandomUpTo(2);
    ASSERT_GE(small, 0);
    ASSERT_LE(small, 2);
    seen[small] = true;
    int32_t byte = RandomUpTo(255);
    ASSERT_GE(byte, 0);
    ASSERT_LE(byte, 255);
    int32_t wide = RandomUpTo(INT32_MAX);
    ASSERT_GE(wide, 0);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// Red goes in the low byte, green in the next and blue in the third, so (0x11,0x22,0x33) gives
// 0x00332211.
TEST(MakeRgb, PutsRedLowAndBlueHigh) {
  EXPECT_EQ(MakeRgb(255, 0, 0), 255u);
  EXPECT_EQ(MakeRgb(0, 255, 0), 255u * 256u);
  EXPECT_EQ(MakeRgb(0, 0, 255), 255u * 65536u);
  EXPECT_EQ(MakeRgb(0x11, 0x22, 0x33), 0x00332211u);
}

// For 640x480 the diagonal is 800 and half is 400. For 15x20 the diagonal is 25, and half of it,
// 12.5, rounds to the even 12. For 1x1, half the diagonal is about 0.707, which rounds to 1.
TEST(RingCount, IsHalfTheDiagonalRoundedTiesToEven) {
  struct Case {
    int32_t width, height;
    int16_t expected;
  };
  const Case cases[] = {
      {640, 480, 400},  {800, 600, 500},    {1024, 768, 640},   {1280, 1024, 820},
      {1366, 768, 784}, {1920, 1080, 1101}, {2560, 1440, 1469}, {3840, 2160, 2203},
      {15, 20, 12},     {0, 0, 0},          {1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeRingCount(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}
