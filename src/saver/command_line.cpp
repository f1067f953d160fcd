// The command line: split into parameters, handed out one by one, joined,
// and searched for "delay=" to set the frame delay.
#include "saver/command_line.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "saver/settings.h"

namespace {
struct ParameterReader {
  std::vector<std::string> parameters;
  size_t next;  // index of the next parameter to hand out; only grows
};
ParameterReader reader;

constexpr char kSpace = ' ';
constexpr char kQuote = '"';
}  // namespace

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> tokens;
  if (!commandLine) return tokens;
  const char* cursor = commandLine;
  while (true) {
    while (*cursor == kSpace) ++cursor;
    if (*cursor == '\0') break;
    const char* begin = cursor;
    if (*cursor == kQuote) {
      begin = ++cursor;
      while (*cursor != '\0' && *cursor != kQuote) ++cursor;
      tokens.emplace_back(begin, cursor);
      if (*cursor == kQuote) ++cursor;  // the next token may start right after it
    } else {
      while (*cursor != '\0' && *cursor != kSpace) ++cursor;
      tokens.emplace_back(begin, cursor);
    }
  }
  return tokens;
}

void SetProgramParameters(std::vector<std::string> parameters) {
  reader.parameters = std::move(parameters);
  reader.next = 0;
}

void ClearProgramParameters() {
  SetProgramParameters({});
}

std::string NextProgramParameter() {
  if (reader.next >= reader.parameters.size()) return std::string();
  return reader.parameters[reader.next++];
}

std::string ReadSettingsFromParameters() {
  RadiusStep = 2;
  FrameDelay = 5;

  // Reading stops at the first empty parameter, whether the end or a quoted "".
  std::string joined;
  std::string current;
  do {
    current = NextProgramParameter();
    joined += current;
  } while (!current.empty());

  int32_t position = FindTextNoCase(joined, "delay=", 1);
  if (position == 0) return joined;
  int64_t value = ParseInteger(MidText(joined, position + 6));
  int8_t delay = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFFu));
  // A negative pause makes no sense; the speed-up key keeps the same floor.
  FrameDelay = delay < 0 ? 0 : delay;
  return joined;
}
