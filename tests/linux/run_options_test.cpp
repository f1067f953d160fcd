// The Linux program's own options are taken out of the arguments, and the
// saver's parameters are left as they were; a bad value is a usage fault.
#include "saver/linux/run_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// seeded false means no seed was given; frameLimit is -1 and framesReport empty when their options
// are absent.
struct OptionsCase {
  std::vector<std::string> arguments;
  std::vector<std::string> rest;  // the saver's parameters left over
  bool seeded;
  uint32_t seed;
  int64_t frameLimit;
  const char* framesReport;
};

// Options take values either as the next argument or after "="; in the third case from the end
// "20" stays because --frames had its value inline.
const OptionsCase kTaken[] = {
    {{}, {}, false, 0, -1, ""},
    {{"-delay=20", "/s"}, {"-delay=20", "/s"}, false, 0, -1, ""},
    {{"--seed", "7"}, {}, true, 7, -1, ""},
    {{"--seed=4294967295"}, {}, true, 4294967295u, -1, ""},
    {{"--seed", "0", "--frames", "0"}, {}, true, 0, 0, ""},
    {{"-delay=", "--frames=2147483647", "20"}, {"-delay=", "20"}, false, 0, 2147483647, ""},
    {{"--frames-report", "out/frames", "-delay=3"}, {"-delay=3"}, false, 0, -1, "out/frames"},
    {{"--frames-report=a=b"}, {}, false, 0, -1, "a=b"},
    {{"--seed", "1", "--seed", "2"}, {}, true, 2, -1, ""},  // the last one counts
    // Only whole option names: a saver parameter that merely starts like one stays.
    {{"--seeds", "--frame=3", "delay=--frames"},
     {"--seeds", "--frame=3", "delay=--frames"},
     false,
     0,
     -1,
     ""},
};

TEST(RunOptions, AreTakenOutAndTheSaverParametersStay) {
  for (const OptionsCase& c : kTaken) {
    // TakeRunOptions edits the list in place, so each case works on a copy.
    std::vector<std::string> arguments = c.arguments;
    RunOptions options;
    std::string error;
    ASSERT_TRUE(TakeRunOptions(&arguments, &options, &error)) << error;
    EXPECT_EQ(arguments, c.rest);
    EXPECT_EQ(options.seeded, c.seeded);
    EXPECT_EQ(options.seed, c.seed);
    EXPECT_EQ(options.frameLimit, c.frameLimit);
    EXPECT_EQ(options.framesReport, c.framesReport);
  }
}

struct FaultCase {
  std::vector<std::string> arguments;
  const char* error;
};

// Missing values, signs, trailing letters, empty values and values one past the largest allowed
// are all faults.
const FaultCase kFaults[] = {
    {{"--seed"}, "--seed needs a value (see --help)"},
    {{"-delay=5", "--frames"}, "--frames needs a value (see --help)"},
    {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 4294967295, not '-1'"},
    {{"--seed=4294967296"},
     "--seed: expected a whole number from 0 to 4294967295, not '4294967296'"},
    {{"--seed", "+5"}, "--seed: expected a whole number from 0 to 4294967295, not '+5'"},
    {{"--frames", "12x"}, "--frames: expected a whole number from 0 to 2147483647, not '12x'"},
    {{"--frames="}, "--frames: expected a whole number from 0 to 2147483647, not ''"},
    {{"--frames", "2147483648"},
     "--frames: expected a whole number from 0 to 2147483647, not '2147483648'"},
    {{"--frames-report="}, "--frames-report: expected a file, not ''"},
};

TEST(RunOptions, BadValuesAreUsageFaultsAndChangeNothing) {
  for (const FaultCase& c : kFaults) {
    std::vector<std::string> arguments = c.arguments;
    RunOptions options;
    // Seed is set first, so the check below shows a failing call writes no seed.
    options.seed = 99;
    std::string error;
    EXPECT_FALSE(TakeRunOptions(&arguments, &options, &error));
    EXPECT_EQ(error, c.error);
    // The list is left whole, even the options before the bad one.
    EXPECT_EQ(arguments, c.arguments);
    EXPECT_EQ(options.seed, 99u);
  }
}
}  // namespace
