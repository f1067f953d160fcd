// The Linux program's own options, for tests and benchmarks of the real
// program: a fixed seed, a frame limit and a frame counter in a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunOptions {
  bool seeded = false;  // false: the saver seeds itself from the clock
  uint32_t seed = 0;
  int64_t frameLimit = -1;   // -1: no limit
  std::string framesReport;  // empty: no counter file
};

// Takes these options out of the arguments (those after the program's name)
// and leaves the rest, the saver's own parameters, in order. A value follows as
// the next argument or after '='. On a usage fault returns false with a
// one-line message in *error.
bool TakeRunOptions(std::vector<std::string>* arguments, RunOptions* options, std::string* error);

// The lines of --help that describe these options.
const char* RunOptionsUsage();
