// A copy for one Wayland output is made only by the argument its parent puts
// first: the mark with the output's registry name, nothing before or after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "saver/linux/roles.h"

namespace {
struct CopyCase {
  std::vector<std::string> arguments;  // after the program's name
  bool copy;
  uint32_t outputName;
  bool reports;
  size_t left;  // the arguments after the program's name left
};

const CopyCase kCases[] = {
    {{}, false, 0, false, 0},
    {{"--wayland-output-copy=12"}, true, 12, true, 0},
    {{"--wayland-output-copy-unreported=4294967295", "-delay=3"}, true, 4294967295u, false, 1},
    {{"--wayland-output-copy=4294967296"}, false, 0, false, 1},
    {{"--wayland-output-copy="}, false, 0, false, 1},
    {{"--wayland-output-copy=12x"}, false, 0, false, 1},
    {{"--wayland-output-copy=-1"}, false, 0, false, 1},
    // Only the first argument counts: a saver parameter further on is no mark.
    {{"-delay=3", "--wayland-output-copy=12"}, false, 0, false, 2},
};

TEST(WaylandCopyArgument, OnlyTheParentsFirstArgumentMakesACopy) {
  for (const CopyCase& c : kCases) {
    std::vector<std::string> words{"vennark"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    char** at = argv.data();
    uint32_t name = 0;
    bool reports = false;
    const std::string what = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(TakeWaylandCopyArgument(&argc, &at, &name, &reports), c.copy) << what;
    EXPECT_EQ(argc - 1, static_cast<int>(c.left)) << what;
    EXPECT_STREQ(at[0], "vennark") << what;
    if (!c.copy) continue;
    EXPECT_EQ(name, c.outputName) << what;
    EXPECT_EQ(reports, c.reports) << what;
  }
}
}  // namespace
