// Sets up the Linux saver loop for the program's options. The counter file is
// rewritten in place after every frame (a count only grows, so the new line
// always covers the old), so that a reader can sample it at any moment.
#include "saver/linux/run_with_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/long_options.h"
#include "saver/hosted_saver.h"
#include "saver/program.h"
#include "screen/memory/memory_device.h"

namespace {
SaverLoop loop;
int reportFile = -1;

void ReportFrames(int64_t frames) {
  char line[32];
  int length = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(frames));
  // A counter that cannot be written is not worth stopping the saver for.
  [[maybe_unused]] ssize_t written = pwrite(reportFile, line, static_cast<size_t>(length), 0);
}

int RunLoop() {
  return RunSaverLoop(&loop);
}
}  // namespace

int RunLinuxSaver(const RunOptions& options, bool followDisplay,
                  std::vector<std::string> parameters, std::string* error) {
  loop = SaverLoop{};
  loop.followDisplay = followDisplay;
  loop.seeded = options.seeded;
  loop.seed = options.seed;
  loop.frameLimit = options.frameLimit;
  if (!options.framesReport.empty()) {
    reportFile = open(options.framesReport.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (reportFile < 0) {
      *error = "--frames-report: cannot write " + QuotedText(options.framesReport) + ": " +
               std::strerror(errno);
      return 1;
    }
    loop.frameShown = ReportFrames;
  }
  int status = RunProgram(std::move(parameters), RunLoop);
  if (reportFile >= 0) close(reportFile);
  reportFile = -1;
  if (loop.noScreen) {
    *error = "cannot make a screen of " + std::to_string(loop.width) + " x " +
             std::to_string(loop.height) + " pixels ";
    const auto largest = static_cast<int32_t>(kMemoryLargestPicture);
    *error += loop.width > largest || loop.height > largest
                  ? "(the largest picture the device makes is " + std::to_string(largest) + " x " +
                        std::to_string(largest) + ")"
                  : "(not enough memory?)";
  }
  return status;
}
