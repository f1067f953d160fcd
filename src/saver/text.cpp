// Text services the command-line reading rests on: case-blind search, tail
// of a text and the integer reader with its "$" hex and "%" binary forms.
#include <cstdint>
#include <string>

#include "saver/command_line.h"
#include "saver/system_services.h"

namespace {
// The value of a digit in the given base, or -1 when the character is none.
int32_t DigitValue(uint8_t character, uint32_t base) {
  int32_t value = -1;
  if (character >= '0' && character <= '9')
    value = character - '0';
  else if (character >= 'A' && character <= 'F')
    value = character - 'A' + 10;
  else if (character >= 'a' && character <= 'f')
    value = character - 'a' + 10;
  return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

bool MatchesAt(const std::string& text, const std::string& pattern, size_t offset) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    uint8_t a = static_cast<uint8_t>(text[offset + i]);
    uint8_t b = static_cast<uint8_t>(pattern[i]);
    if (LowerAnsiCharacter(a) != LowerAnsiCharacter(b)) return false;
  }
  return true;
}
}  // namespace

int32_t FindTextNoCase(const std::string& text, const std::string& pattern, int32_t start) {
  if (text.empty() || pattern.empty()) return 0;
  int64_t length = static_cast<int64_t>(text.size());
  int64_t first = start < 1 ? 1 : start;
  if (first > length) return 0;
  int64_t last = length - static_cast<int64_t>(pattern.size()) + 1;
  for (int64_t position = first; position <= last; ++position) {
    if (MatchesAt(text, pattern, static_cast<size_t>(position - 1))) {
      return static_cast<int32_t>(position);
    }
  }
  return 0;
}

std::string MidText(const std::string& text, int32_t position) {
  // 64-bit so that positions near the 32-bit limits cannot overflow.
  int64_t length = static_cast<int64_t>(text.size());
  int64_t take = length - position + 1;
  if (take <= 0) return std::string();
  int64_t skip = position > 1 ? position - 1 : 0;
  return text.substr(static_cast<size_t>(skip), static_cast<size_t>(take));
}

int64_t ParseInteger(const std::string& text) {
  const char* cursor = text.c_str();
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  bool negative = false;
  if (*cursor == '-') {
    negative = true;
    ++cursor;
  } else if (*cursor == '+') {
    ++cursor;
  }
  uint32_t base = 10;
  if (*cursor == '$') {
    base = 16;
    ++cursor;
  } else if (*cursor == '%') {
    base = 2;
    ++cursor;
  }
  // Unsigned so that overflow wraps as the 64-bit two's complement it stands for.
  uint64_t value = 0;
  for (int32_t digit; (digit = DigitValue(static_cast<uint8_t>(*cursor), base)) >= 0; ++cursor) {
    value = value * base + static_cast<uint64_t>(digit);
  }
  if (negative) value = 0 - value;
  return static_cast<int64_t>(value);
}
