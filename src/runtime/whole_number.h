// Whole numbers on the command lines of the Linux programs, read the same way
// everywhere so that a seed or a frame count means the same to each: digits
// only, no sign, no blanks, nothing after them.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

// Digits of the given base (10, or 16 with either letter case) and nothing
// else. False for anything else, or for a number above largest.
inline bool ReadWholeNumber(std::string_view text, uint64_t largest, uint64_t* value,
                            int base = 10) {
  uint64_t parsed = 0;
  // from_chars takes no blank and no plus; for an unsigned number no minus either.
  auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
  if (fault != std::errc() || end != text.data() + text.size() || parsed > largest) return false;
  *value = parsed;
  return true;
}
