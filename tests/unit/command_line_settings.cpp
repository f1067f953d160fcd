// The frame delay taken from the parameters, given both as a raw command line
// (as Windows hands it over) and as a ready list (as argv on Linux).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "saver/command_line.h"
#include "saver/settings.h"

namespace {
// commandLine includes the program name; parameters is what splitting it gives without that name;
// joined is what ReadSettingsFromParameters returns; frameDelay is what it leaves in FrameDelay.
struct DelayCase {
  const char* commandLine;              // raw, program name first
  std::vector<std::string> parameters;  // the same parameters as an argv list
  const char* joined;
  int8_t frameDelay;
};

// The parameters are joined with no separator and the delay is found in the joined text, so "delay
// = 7" as three tokens reads as 7. An empty parameter ends the join, leaving the default 5. The
// first delay wins. The value is parsed like ParseInteger and kept as a signed byte: 300 gives 44
// and 383 gives 127 (256 less), while 200, -3, text and nothing give 0.
const DelayCase kDelayCases[] = {
    {"vennark.exe", {}, "", 5},
    {"vennark.exe -delay=20", {"-delay=20"}, "-delay=20", 20},
    {"vennark.exe -delay= 20", {"-delay=", "20"}, "-delay=20", 20},
    {"vennark.exe \"-delay= 20\"", {"-delay= 20"}, "-delay= 20", 20},
    {"vennark.exe DELAY=7", {"DELAY=7"}, "DELAY=7", 7},
    {"vennark.exe delay = 7", {"delay", "=", "7"}, "delay=7", 7},
    {"vennark.exe -delay=$1F", {"-delay=$1F"}, "-delay=$1F", 31},
    {"vennark.exe -delay=%101", {"-delay=%101"}, "-delay=%101", 5},
    {"vennark.exe -delay=12.9", {"-delay=12.9"}, "-delay=12.9", 12},
    {"vennark.exe -delay=300", {"-delay=300"}, "-delay=300", 44},
    {"vennark.exe -delay=383", {"-delay=383"}, "-delay=383", 127},
    {"vennark.exe -delay=200", {"-delay=200"}, "-delay=200", 0},
    {"vennark.exe -delay=-3", {"-delay=-3"}, "-delay=-3", 0},
    {"vennark.exe -delay=abc", {"-delay=abc"}, "-delay=abc", 0},
    {"vennark.exe -delay=", {"-delay="}, "-delay=", 0},
    {"vennark.exe -delay=9 -delay=4", {"-delay=9", "-delay=4"}, "-delay=9-delay=4", 9},
    {"vennark.exe \"\" -delay=20", {"", "-delay=20"}, "", 5},
    {"vennark.exe -delay=\t20", {"-delay=\t20"}, "-delay=\t20", 20},
    {"vennark.exe   -delay=    7  ", {"-delay=", "7"}, "-delay=7", 7},
    {"vennark.exe /s", {"/s"}, "/s", 5},
    {"vennark.exe /p 1234", {"/p", "1234"}, "/p1234", 5},
    {"vennark.exe /s -delay=18446744073709551621",
     {"/s", "-delay=18446744073709551621"},
     "/s-delay=18446744073709551621",
     5},
    {"vennark.exe \"a b\"\"-delay=3\"", {"a b", "-delay=3"}, "a b-delay=3", 3},
};

// Splits the raw line and drops its first token, the program name; an empty split stays empty.
std::vector<std::string> ParametersOf(const char* commandLine) {
  std::vector<std::string> tokens = SplitCommandLine(commandLine);
  if (!tokens.empty()) tokens.erase(tokens.begin());
  return tokens;
}

void ExpectSettingsRead(const std::vector<std::string>& parameters, const DelayCase& expected) {
  // Both globals are set to 99 first, so the checks see that reading wrote them; RadiusStep comes
  // out 2 in every case.
  FrameDelay = 99;
  RadiusStep = 99;
  SetProgramParameters(parameters);
  EXPECT_EQ(ReadSettingsFromParameters(), expected.joined);
  EXPECT_EQ(FrameDelay, expected.frameDelay);
  EXPECT_EQ(RadiusStep, 2);
}

TEST(CommandLineSettings, RawCommandLineSetsFrameDelay) {
  for (const DelayCase& c : kDelayCases) {
    SCOPED_TRACE(c.commandLine);
    ExpectSettingsRead(ParametersOf(c.commandLine), c);
  }
}

TEST(CommandLineSettings, ArgumentListSetsFrameDelay) {
  for (const DelayCase& c : kDelayCases) {
    SCOPED_TRACE(c.commandLine);
    ExpectSettingsRead(c.parameters, c);
  }
}

TEST(CommandLineSettings, ProgramNameIsNeverAParameter) {
  // Each program name contains delay=9, but only what follows the name is read, so FrameDelay must
  // keep the default 5.
  const char* const kCommandLines[] = {
      "delay=9.exe",
      "C:\\savers\\delay=9.scr /s",
      "\"C:\\My Savers\\delay=9.scr\" /s",
  };
  for (const char* commandLine : kCommandLines) {
    SCOPED_TRACE(commandLine);
    SetProgramParameters(ParametersOf(commandLine));
    ReadSettingsFromParameters();
    EXPECT_EQ(FrameDelay, 5);
  }
}

TEST(CommandLineSettings, ReaderHandsOutEveryParameterThenEmptyForever) {
  // Empty strings in the list are handed out like any other parameter; past the end, and after
  // ClearProgramParameters, the reader gives empty strings.
  SetProgramParameters({"a", "", "b"});
  EXPECT_EQ(NextProgramParameter(), "a");
  EXPECT_EQ(NextProgramParameter(), "");
  EXPECT_EQ(NextProgramParameter(), "b");
  EXPECT_EQ(NextProgramParameter(), "");
  EXPECT_EQ(NextProgramParameter(), "");
  ClearProgramParameters();
  EXPECT_EQ(NextProgramParameter(), "");
}
}  // namespace
