// Fuzzes the command-line reading: a raw command line is split, its parameters
// handed out and joined, and the frame delay taken, through the real functions.
// Bytes after a first NUL, when present, give a start position (4 bytes, little
// endian) and a search pattern for the text services.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "saver/command_line.h"
#include "saver/settings.h"
#include "saver/system_services.h"

namespace {
// The harness names the broken check before it stops the run.
void Check(bool condition, const char* what, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
  std::abort();
}
#define Require(condition) Check((condition), #condition, __LINE__)

// A matched pattern really is at the position it names, letter case aside, and
// nothing earlier at or after the start matches.
void CheckFind(const std::string& text, const std::string& pattern, int32_t start) {
  const int32_t found = FindTextNoCase(text, pattern, start);
  if (found == 0) return;
  Require(found >= 1 && found >= start);
  Require(static_cast<size_t>(found) - 1 + pattern.size() <= text.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const uint8_t a = static_cast<uint8_t>(text[static_cast<size_t>(found) - 1 + i]);
    const uint8_t b = static_cast<uint8_t>(pattern[i]);
    Require(LowerAnsiCharacter(a) == LowerAnsiCharacter(b));
  }
}

// MidText gives the tail from the 1-based position: the whole text at 1 or
// below, nothing past the end.
void CheckMid(const std::string& text, int32_t position) {
  const std::string tail = MidText(text, position);
  const int64_t length = static_cast<int64_t>(text.size());
  int64_t expected = length - position + 1;
  if (expected < 0) expected = 0;
  if (expected > length) expected = length;
  Require(static_cast<int64_t>(tail.size()) == expected);
  Require(text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
  ParseInteger(tail);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const size_t lineLength = strnlen(bytes, size);
  const std::string line(bytes, lineLength);

  const std::vector<std::string> tokens = SplitCommandLine(line.c_str());
  size_t tokenBytes = 0;
  for (const std::string& token : tokens) {
    // Only a quoted token holds spaces, and a quoted token holds no quote.
    Require(token.find(' ') == std::string::npos || token.find('"') == std::string::npos);
    tokenBytes += token.size();
  }
  Require(tokenBytes <= line.size());

  std::vector<std::string> parameters;
  if (!tokens.empty()) parameters.assign(tokens.begin() + 1, tokens.end());
  std::string expectedJoined;
  size_t unread = parameters.size();  // parameters left after the first empty one
  for (const std::string& parameter : parameters) {
    --unread;
    if (parameter.empty()) break;
    expectedJoined += parameter;
  }

  SetProgramParameters(parameters);
  const std::string joined = ReadSettingsFromParameters();
  Require(joined == expectedJoined);
  Require(FrameDelay >= 0 && FrameDelay <= 127);
  Require(RadiusStep == 2);
  if (FindTextNoCase(joined, "delay=", 1) == 0) Require(FrameDelay == 5);
  // Reading stopped at the first empty parameter; the reader hands out the rest.
  for (size_t i = parameters.size() - unread; i < parameters.size(); ++i) {
    Require(NextProgramParameter() == parameters[i]);
  }
  Require(NextProgramParameter().empty());
  ClearProgramParameters();

  int32_t start = 1;
  std::string pattern = "delay=";
  if (lineLength < size) {
    const size_t rest = size - lineLength - 1;
    uint32_t raw = 0;
    const size_t startBytes = rest < 4 ? rest : 4;
    std::memcpy(&raw, bytes + lineLength + 1, startBytes);
    start = static_cast<int32_t>(raw);
    pattern.assign(bytes + lineLength + 1 + startBytes, rest - startBytes);
  }
  const int32_t length = static_cast<int32_t>(line.size());
  const int32_t positions[] = {INT32_MIN, -1,         0,          1,         2,
                               length,    length + 1, length + 2, INT32_MAX, start};
  for (int32_t position : positions) {
    CheckFind(line, pattern, position);
    CheckFind(joined, pattern, position);
    CheckMid(line, position);
    CheckMid(joined, position);
  }
  for (const std::string& token : tokens) ParseInteger(token);
  ParseInteger(line);
  return 0;
}
