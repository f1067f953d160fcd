// The command-line reading the Linux program and vennark-render share, so
// that the same seed and frame count mean the same to both.
#include "runtime/long_options.h"

#include "runtime/whole_number.h"

bool FailWith(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

std::string QuotedText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted(1, '\'');
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\x";
      quoted.push_back(kHex[byte >> 4]);
      quoted.push_back(kHex[byte & 0xF]);
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::string_view OptionName(std::string_view argument) {
  return argument.substr(0, argument.find('='));
}

bool TakeOptionValue(const std::vector<std::string>& arguments, size_t* at, std::string_view* value,
                     std::string* error) {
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
