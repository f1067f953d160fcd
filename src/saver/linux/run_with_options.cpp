// Sets up the Linux saver loop for the program's options. The counter file is
// rewritten after every frame, so that a reader can sample it at any moment and
// always reads one whole line: in place while the count grows (the new line
// covers the old), and as a new file renamed over it when the count starts
// again (a shorter line would leave the old one's end behind).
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
struct FrameReport {
  std::string path;
  int file = -1;
  int length = 0;  // of the line the file holds
};
FrameReport report;

// A counter that cannot be written is not worth stopping the saver for.
void ReportFrames(int64_t frames) {
  char line[32];
  int length = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(frames));
  if (length >= report.length) {
    [[maybe_unused]] ssize_t written = pwrite(report.file, line, static_cast<size_t>(length), 0);
    report.length = length;
    return;
  }
  const std::string fresh = report.path + ".new";
  int file = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) return;
  if (write(file, line, static_cast<size_t>(length)) != length ||
      rename(fresh.c_str(), report.path.c_str()) != 0) {
    close(file);
    unlink(fresh.c_str());
    return;
  }
  close(report.file);
  report.file = file;
  report.length = length;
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
    report = FrameReport{options.framesReport, -1, 0};
    report.file = open(report.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (report.file < 0) {
      *error = "--frames-report: cannot write " + QuotedText(options.framesReport) + ": " +
               std::strerror(errno);
      return 1;
    }
    loop.frameShown = ReportFrames;
  }
  int status = RunProgram(std::move(parameters), RunLoop);
  if (report.file >= 0) close(report.file);
  report.file = -1;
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
