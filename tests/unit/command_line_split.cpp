// Splitting the raw command line: spaces separate, a leading quote runs to
// the next quote, and nothing else is special.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/command_line.h"

namespace {
struct SplitCase {
  const char* commandLine;
  std::vector<std::string> tokens;
};

const SplitCase kSplitCases[] = {
    {"", {}},
    {"   ", {}},
    {"a", {"a"}},
    {"  a   b  ", {"a", "b"}},
    {"a\tb", {"a\tb"}},
    {"\"a b\"", {"a b"}},
    {"\"ab\"cd", {"ab", "cd"}},
    {"\"ab\"\"cd\"", {"ab", "cd"}},
    {"a\"b c\"", {"a\"b", "c\""}},
    {"a \"b c", {"a", "b c"}},
    {"a \"", {"a", ""}},
    {"x \"\" y", {"x", "", "y"}},
    {"\"\"", {""}},
    {"x \"\"\"\"", {"x", "", ""}},
};

TEST(CommandLineSplit, SplitsIntoTokens) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(SplitCommandLine(c.commandLine), c.tokens);
  }
}

TEST(CommandLineSplit, MissingCommandLineHasNoTokens) {
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}
}  // namespace
