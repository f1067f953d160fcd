// Whole numbers on the command lines of the Linux program and vennark-render,
// read the same way by both so that a seed or a frame count means the same to
// each: decimal digits only, no sign, no blanks, nothing after them.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

// False for anything else, or for a number above largest.
inline bool ParseDecimal(std::string_view text, uint64_t largest, uint64_t* value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  uint64_t parsed = 0;
  auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (fault != std::errc() || end != text.data() + text.size() || parsed > largest) return false;
  *value = parsed;
  return true;
}
