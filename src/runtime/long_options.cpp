// The command-line reading the Linux program and vennark-render share, so
// that the same seed and frame count mean the same to both.
#include "runtime/long_options.h"

#include "runtime/whole_number.h"

bool FailWith(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

namespace {
// The length of the well-formed UTF-8 sequence at text[at], or 0: no overlong
// forms, no surrogates, nothing above U+10FFFF.
size_t Utf8Length(std::string_view text, size_t at) {
  // Only the second byte's range depends on the lead: E0 needs A0 to BF so that no three-byte form
  // is overlong, ED stops at 9F to keep out the surrogates, F0 needs 90 to BF against overlong
  // four-byte forms, and F4 stops at 8F so that nothing passes U+10FFFF. C0, C1, F5 and above, and
  // a lone continuation byte all answer 0.
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text answers 0 instead of reading past it.
  if (text.size() - at < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

void AppendEscaped(std::string* quoted, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  *quoted += "\\x";
  // The high nibble comes first, so the escape byte 0x1B is written as \x1b.
  quoted->push_back(kHex[byte >> 4]);
  quoted->push_back(kHex[byte & 0xF]);
}
}  // namespace

std::string QuotedText(std::string_view text) {
  std::string quoted(1, '\'');
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // Printable ASCII is kept as it is; every other byte below 0x80 gets length 0 below and is
    // escaped.
    if (byte >= 0x20 && byte < 0x7F) {
      quoted.push_back(text[at++]);
      continue;
    }
    // The C1 controls (U+0080 to U+009F) act on a terminal as their C0 kin do.
    const size_t length = byte < 0x80 ? 0 : Utf8Length(text, at);
    // Utf8Length answered 2 for a C2 lead, so text[at + 1] exists. A rejected sequence is escaped
    // one byte at a time: C2 85 becomes \xc2, and then 85 alone, a continuation byte, becomes
    // \x85.
    if (length == 0 || (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)) {
      AppendEscaped(&quoted, byte);
      ++at;
      continue;
    }
    quoted.append(text.substr(at, length));
    at += length;
  }
  quoted.push_back('\'');
  return quoted;
}

std::string_view OptionName(std::string_view argument) {
  // With no '=', find gives npos and the whole argument is the name.
  return argument.substr(0, argument.find('='));
}

bool TakeOptionValue(const std::vector<std::string>& arguments, size_t* at, std::string_view* value,
                     std::string* error) {
  // When the value is the next argument, *at moves onto it so that the caller's loop skips it. The
  // value is a view into arguments and lasts only as long as that vector.
  std::string_view argument = arguments[*at];
  const size_t equals = argument.find('=');
  if (equals != std::string_view::npos) {
    *value = argument.substr(equals + 1);
  } else if (*at + 1 < arguments.size()) {
    *value = arguments[++*at];
  } else {
    return FailWith(error, std::string(argument) + " needs a value (see --help)");
  }
  return true;
}

bool ReadNumberOption(std::string_view name, std::string_view value, uint64_t smallest,
                      uint64_t largest, uint64_t* number, std::string* error) {
  // The lower bound is checked only after the text reads as a number. "-1" for --frames fails to
  // parse and gives "--frames: expected a whole number from 0 to 2147483647, not '-1'".
  if (ReadWholeNumber(value, largest, number) && *number >= smallest) return true;
  return FailWith(error, std::string(name) + ": expected a whole number from " +
                             std::to_string(smallest) + " to " + std::to_string(largest) +
                             ", not " + QuotedText(value));
}

bool ReadSeedOption(std::string_view value, uint32_t* seed, std::string* error) {
  uint64_t number = 0;
  if (!ReadNumberOption("--seed", value, 0, UINT32_MAX, &number, error)) return false;
  *seed = static_cast<uint32_t>(number);
  return true;
}

bool ReadFramesOption(std::string_view value, int64_t* frames, std::string* error) {
  uint64_t number = 0;
  if (!ReadNumberOption("--frames", value, 0, INT32_MAX, &number, error)) return false;
  *frames = static_cast<int64_t>(number);
  return true;
}
