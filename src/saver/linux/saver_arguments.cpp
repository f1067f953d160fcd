// What every role of the Linux program reads from its command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "saver/linux/roles.h"

// Returns true with *arguments filled; on false, *status holds the exit code, 2 for a bad run
// option or a mistyped line, otherwise 1.
bool ReadSaverArguments(int argc, char** argv, SaverArguments* arguments, int* status) {
  std::string problem;
  // The program's name in argv[0] is left out of the words whenever argc is above zero.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  SaverArguments a{argc, argv, {}, {}, false};
  if (!TakeRunOptions(&words, &a.options, &problem)) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    *status = 2;
    return false;
  }
  a.given = ReadSaverCommandLine(words, std::getenv("XSCREENSAVER_WINDOW"), &a.line, &problem) &&
            a.line.source != WindowSource::Own;
  // Any problem ends the start, even one left by a read that returned true.
  if (!problem.empty()) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    *status = a.line.mistyped ? 2 : 1;
    return false;
  }
  *arguments = std::move(a);
  return true;
}
