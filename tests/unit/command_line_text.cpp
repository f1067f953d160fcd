// The text services under the command-line reading: FindTextNoCase, MidText
// and ParseInteger.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "saver/command_line.h"

namespace {
// One search: text, pattern, one-based start, and the expected one-based position, 0 for not
// found.
struct FindCase {
  const char* text;
  const char* pattern;
  int32_t start;
  int32_t position;
};

// An empty text or pattern finds nothing. A start below 1 searches from 1, and a start past the
// end finds nothing. Matches may overlap: "aa" from 2 in "aaa" is found at 2.
const FindCase kFindCases[] = {
    {"abc", "", 1, 0},
    {"", "a", 1, 0},
    {"", "", 1, 0},
    {"abc", "c", 3, 3},
    {"abc", "c", 4, 0},
    {"abc", "a", 2, 0},
    {"abc", "c", std::numeric_limits<int32_t>::max(), 0},
    {"abc", "a", 0, 1},
    {"abc", "a", std::numeric_limits<int32_t>::min(), 1},
    {"abcabc", "ABC", 2, 4},
    {"-DeLaY=5", "delay=", 1, 2},
    {"ab", "abc", 1, 0},
    {"aaa", "aa", 2, 2},
    {"x-delay", "delay=", 1, 0},
    // Windows-1252 letters: E acute, S caron and Y diaeresis against their lower cases.
    {"\xC9t\xC9", "\xE9T\xE9", 1, 1},
    {"x\x8A\x9F", "\x9A\xFF", 1, 2},
    // The multiplication and division signs are not a letter pair.
    {"\xD7", "\xF7", 1, 0},
};

TEST(TextServices, FindTextNoCaseGivesOneBasedPositionOrZero) {
  for (const FindCase& c : kFindCases) {
    // The trace names text, pattern and start, so a failing case can be told apart.
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " / " + std::to_string(c.start));
    EXPECT_EQ(FindTextNoCase(c.text, c.pattern, c.start), c.position);
  }
}

struct MidCase {
  const char* text;
  int32_t position;
  const char* result;
};

// Any position at or below 1, down to the int32_t minimum, gives the whole text; any past the end
// gives empty.
const MidCase kMidCases[] = {
    {"abc", 1, "abc"},
    {"abc", 2, "bc"},
    {"abc", 3, "c"},
    {"abc", 4, ""},
    {"abc", 10, ""},
    {"abc", 0, "abc"},
    {"abc", -3, "abc"},
    {"", 1, ""},
    {"abc", std::numeric_limits<int32_t>::min(), "abc"},
    {"abc", std::numeric_limits<int32_t>::max(), ""},
};

TEST(TextServices, MidTextGivesTailFromPosition) {
  for (const MidCase& c : kMidCases) {
    SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.position));
    EXPECT_EQ(MidText(c.text, c.position), c.result);
  }
}

struct IntegerCase {
  const char* text;
  int64_t value;
};

// Spaces and tabs are skipped, but not a newline. One sign may stand before a $ (hex) or %
// (binary) prefix, not after it. Reading stops at the first non-digit of the base, and an empty
// digit run gives 0. Values wrap in 64 bits: 2^64 + 5 reads as 5, and -(2^64 - 1) as 1.
const IntegerCase kIntegerCases[] = {
    {"", 0},
    {"42", 42},
    {" \t 42", 42},
    {"\n5", 0},
    {"+7", 7},
    {"-7", -7},
    {"+-5", 0},
    {"-$10", -16},
    {"$-10", 0},
    {"- 5", 0},
    {"4 2", 4},
    {"12.9", 12},
    {"abc", 0},
    {"$1F", 31},
    {"$1f", 31},
    {"$fFg", 255},
    {"$", 0},
    {"$G", 0},
    {"%101", 5},
    {"%102", 2},
    {"%", 0},
    {"%2", 0},
    {"\xB2", 0},
    {"1\xB9", 1},
    {"$FFFFFFFFFFFFFFFF", -1},
    {"18446744073709551621", 5},
    {"9223372036854775807", std::numeric_limits<int64_t>::max()},
    {"9223372036854775808", std::numeric_limits<int64_t>::min()},
    {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    {"-18446744073709551615", 1},
};

TEST(TextServices, ParseIntegerReadsLeadingNumberAndWraps) {
  for (const IntegerCase& c : kIntegerCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInteger(c.text), c.value);
  }
}
}  // namespace
