// The one reader of whole numbers on the Linux programs' command lines: digits
// of the base only, so that a sign, a blank or a trailing letter is refused
// rather than read as something the user did not write.
#include "runtime/whole_number.h"

#include <gtest/gtest.h>

TEST(WholeNumber, DigitsOnlyWithinTheLargest) {
  struct Case {
    const char* text;
    int base;
    uint64_t largest;
    bool read;
    uint64_t value;
  };
  const Case cases[] = {
      {"0", 10, 5, true, 0},
      {"5", 10, 5, true, 5},
      {"6", 10, 5, false, 0},
      {"007", 10, 99, true, 7},
      {"4294967295", 10, UINT32_MAX, true, UINT32_MAX},
      {"4294967296", 10, UINT32_MAX, false, 0},
      {"99999999999999999999999", 10, UINT64_MAX, false, 0},  // beyond 64 bits
      {"", 10, 5, false, 0},
      {"+1", 10, 5, false, 0},
      {"-1", 10, 5, false, 0},
      {" 1", 10, 5, false, 0},
      {"1 ", 10, 5, false, 0},
      {"1x", 10, 5, false, 0},
      {"1f", 16, 255, true, 0x1f},
      {"FF", 16, 255, true, 0xff},
      {"0x1f", 16, 255, false, 0},  // the caller takes the prefix off
      {"1g", 16, 255, false, 0},
  };
  for (const Case& c : cases) {
    uint64_t value = 12345;
    EXPECT_EQ(ReadWholeNumber(c.text, c.largest, &value, c.base), c.read) << "'" << c.text << "'";
    EXPECT_EQ(value, c.read ? c.value : 12345u) << "'" << c.text << "' leaves the value alone";
  }
}
