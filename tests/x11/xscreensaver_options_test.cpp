// How the Linux program reads the window it is handed and XScreenSaver's
// "-delay N": which window, what the saver's own parameters become, and the
// one-line problems.
#include "saver/x11/xscreensaver_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/command_line.h"
#include "saver/settings.h"

namespace {
// One command line with the XSCREENSAVER_WINDOW value, and the window source, window and saver
// parameters that reading them must give.
struct ChoiceCase {
  std::vector<std::string> arguments;
  const char* environment;  // XSCREENSAVER_WINDOW, null for unset
  WindowSource source;
  uint64_t window;
  // What is left for the saver once the window options are taken out: a "-delay" followed by its
  // value becomes "-delay=" then that value, in any letter case, while a lone "-delay" or one
  // followed by "=20" stays as it is.
  std::vector<std::string> parameters;
};

TEST(XScreenSaverOptions, ChoosesTheWindowAndKeepsTheSaversParameters) {
  // A typed -window-id wins over -root and the variable; -root or no option with the variable set
  // takes the variable's window; an empty variable counts as unset, as the second case shows.
  const ChoiceCase cases[] = {
      {{}, nullptr, WindowSource::Own, 0, {}},
      {{"-delay=20", "/s"}, "", WindowSource::Own, 0, {"-delay=20", "/s"}},
      {{"-window-id", "0x400008"}, nullptr, WindowSource::WindowId, 0x400008, {}},
      {{"--window-id", "4194312"}, nullptr, WindowSource::WindowId, 4194312, {}},
      {{"-window-id", " 0X1f "}, nullptr, WindowSource::WindowId, 0x1f, {}},
      {{"-window-id", "010"}, nullptr, WindowSource::WindowId, 10, {}},  // decimal, not octal
      {{"-window-id", "0x12", "-root"}, "0x99", WindowSource::WindowId, 0x12, {}},
      {{"-root"}, nullptr, WindowSource::VirtualRoot, 0, {}},
      {{"--root"}, nullptr, WindowSource::VirtualRoot, 0, {}},
      {{"-root"}, "0x99", WindowSource::Environment, 0x99, {}},
      {{}, "153", WindowSource::Environment, 153, {}},
      {{"-root", "-delay", "20"}, nullptr, WindowSource::VirtualRoot, 0, {"-delay=", "20"}},
      {{"-DELAY", "7", "x"}, nullptr, WindowSource::Own, 0, {"-DELAY=", "7", "x"}},
      {{"-delay", "=20"}, nullptr, WindowSource::Own, 0, {"-delay", "=20"}},
      {{"-delay=", "20"}, nullptr, WindowSource::Own, 0, {"-delay=", "20"}},
      {{"-delay"}, nullptr, WindowSource::Own, 0, {"-delay"}},
  };
  for (const ChoiceCase& c : cases) {
    // Names the arguments and the variable in any failure, since every case runs in the one loop.
    SCOPED_TRACE(testing::PrintToString(c.arguments) +
                 " XSCREENSAVER_WINDOW=" + (c.environment ? c.environment : "(unset)"));
    SaverCommandLine line;
    std::string problem;
    ASSERT_TRUE(ReadSaverCommandLine(c.arguments, c.environment, &line, &problem)) << problem;
    EXPECT_EQ(line.source, c.source);
    // Only these two sources carry a window; for Own and VirtualRoot the field is left unchecked.
    if (c.source == WindowSource::WindowId || c.source == WindowSource::Environment) {
      EXPECT_EQ(line.window, c.window);
    }
    EXPECT_EQ(line.parameters, c.parameters);
  }
}

// The saver joins its parameters and looks for "delay=": XScreenSaver's form
// must come out as the same delay as the joined form.
TEST(XScreenSaverOptions, DelayWithItsValueApartSetsTheFrameDelay) {
  // The ("-delay", "=9") case passes through unchanged and still joins to "delay=9".
  const std::pair<std::vector<std::string>, int8_t> cases[] = {
      {{"-root", "-delay", "20"}, 20},
      {{"-delay", "0"}, 0},
      {{"-delay", "127", "-window-id", "7"}, 127},
      {{"-delay=", "33"}, 33},
      {{"-delay", "=9"}, 9},
  };
  for (const auto& [arguments, delay] : cases) {
    SaverCommandLine line;
    std::string problem;
    ASSERT_TRUE(ReadSaverCommandLine(arguments, nullptr, &line, &problem)) << problem;
    // The parameters are set globally, read into FrameDelay, then cleared, so each case and later
    // tests start with none.
    SetProgramParameters(line.parameters);
    ReadSettingsFromParameters();
    ClearProgramParameters();
    EXPECT_EQ(FrameDelay, delay) << testing::PrintToString(arguments);
  }
}

// A typed -window-id is the user's mistake (exit code 2); the variable is the
// environment's (exit code 1).
TEST(XScreenSaverOptions, AWindowIdThatIsNotANumberIsOneLine) {
  // Each typed value is refused: letters, a bare "0x", zero, a negative number, trailing letters,
  // a value over 32 bits, an empty value and a missing one. The last two cases come from the
  // variable instead.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-window-id", "abc"}, nullptr},
      {{"-window-id", "0x"}, nullptr},
      {{"-window-id", "0"}, nullptr},
      {{"-window-id", "-5"}, nullptr},
      {{"-window-id", "12ab"}, nullptr},
      {{"-window-id", "0x100000000"}, nullptr},
      {{"-window-id", ""}, nullptr},
      {{"-window-id"}, nullptr},
      {{}, "zz"},
      {{"-root"}, "0x"},
  };
  for (const auto& [arguments, environment] : cases) {
    SaverCommandLine line;
    std::string problem;
    EXPECT_FALSE(ReadSaverCommandLine(arguments, environment, &line, &problem))
        << testing::PrintToString(arguments);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    // Only the typed cases are marked as mistyped; a bad variable is not.
    EXPECT_EQ(line.mistyped, environment == nullptr) << testing::PrintToString(arguments);
  }
}
}  // namespace
