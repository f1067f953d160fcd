// Drives the saver's steps for the Linux program's own options. The counter
// file is rewritten in place after every frame (a count only grows, so the new
// line always covers the old), so that a reader can sample it at any moment.
#include "saver/sdl/run_with_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "keyboard/keyboard.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "window/window.h"

namespace {
// Between looks at the keyboard while the picture is held: short enough that
// Escape ends the program at once, long enough to cost next to nothing.
constexpr int32_t kHoldPauseMilliseconds = 10;

struct LimitedRun {
  RunOptions options;
  int reportFile;  // -1: no counter
  int64_t frames;
};
LimitedRun run;

void ReportFrames() {
  if (run.reportFile < 0) return;
  char line[32];
  int length = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(run.frames));
  // A counter that cannot be written is not worth stopping the saver for.
  [[maybe_unused]] ssize_t written = pwrite(run.reportFile, line, static_cast<size_t>(length), 0);
}

bool Limited() {
  return run.options.frameLimit >= 0 && run.frames >= run.options.frameLimit;
}

// The last picture stays while the window's events are still answered (a
// repaint presents it again), until Escape is held.
void HoldPicture() {
  for (;;) {
    while (PollWindowEvent() != 0) {
    }
    SleepMilliseconds(kHoldPauseMilliseconds);
    SampleKeyboard();
    if (IsKeyDown(DIK_ESCAPE_CODE)) return;
  }
}

// RunSaver, frame by frame: the seed goes in before the first frame draws a
// number, as vennark-render does it.
void RunCountedSaver() {
  SaverSession session;
  SetUpSaver(&session);
  if (run.options.seeded) SeedRandom(run.options.seed);
  ReportFrames();
  bool going = true;
  while (going && !Limited()) {
    going = RunSaverFrame(&session);
    ++run.frames;
    ReportFrames();
  }
  if (going) HoldPicture();
  TearDownSaver(&session);
}
}  // namespace

int RunProgramWithOptions(const RunOptions& options, std::vector<std::string> parameters,
                          std::string* error) {
  run = LimitedRun{options, -1, 0};
  if (!options.framesReport.empty()) {
    run.reportFile =
        open(options.framesReport.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (run.reportFile < 0) {
      *error =
          "--frames-report: cannot write '" + options.framesReport + "': " + std::strerror(errno);
      return 2;
    }
  }
  int status = RunProgram(std::move(parameters), RunCountedSaver);
  if (run.reportFile >= 0) close(run.reportFile);
  run.reportFile = -1;
  return status;
}
