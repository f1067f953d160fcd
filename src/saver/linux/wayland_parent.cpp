// The parent of the Wayland copies: one copy of the program per output, each
// learning its output by the output's registry name (libwayland-server numbers
// the globals of a display once for all its clients and never reuses a number
// while it runs, so the name the parent saw is the one the copy sees, and no
// protocol beyond wl_output version 2 is needed). The parent waits in one poll
// on the compositor's socket, each copy's pidfd and error output, and the stop
// signals: whatever happens is seen at once, and nothing is looked at on a timer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "saver/hosted_saver.h"
#include "saver/linux/how_to_leave.h"
#include "saver/linux/roles.h"
#include "wayland/wayland_client.h"

extern char** environ;

namespace {
// The argument the parent puts first for a copy, with the output's name: the
// copy that keeps the --frames-report file, and the others.
constexpr std::string_view kReportingCopy = "--wayland-output-copy=";
constexpr std::string_view kQuietCopy = "--wayland-output-copy-unreported=";
// How long copies asked to end may take before they are killed: below the two
// seconds the program itself has to end after a stop signal.
constexpr int64_t kEndMilliseconds = 1500;

struct OutputCopy {
  uint32_t outputName;
  pid_t pid;
  int pidfd;          // readable once the copy has ended
  int errors;         // the read end of its error output, -1 once closed
  std::string line;   // what it wrote of a line not yet ended
  bool reports;       // keeps the --frames-report file
  bool ending;        // asked to end by the parent: how it ends is of no interest
  int64_t killAfter;  // when ending: the time it is killed at if it still runs
};

struct CopyParent {
  const SaverArguments* arguments;
  std::vector<OutputCopy*> copies;
  std::set<std::string> said;  // the lines said so far, each said once for all copies
  bool capSaid;
  std::string failure;  // a copy that could not be started
};
CopyParent parent;

int64_t NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A line of the program's own is said once, however many copies say it; other
// lines (a sanitizer's report) pass as they are.
void Say(const std::string& line) {
  if (line.starts_with("vennark: ") && !parent.said.insert(line).second) return;
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Passes on what the copy wrote; at its end, also a last line without a newline.
void PassLines(OutputCopy* c, bool atEnd) {
  char chunk[4096];
  while (c->errors >= 0) {
    const ssize_t got = read(c->errors, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN && !atEnd) break;
    if (got <= 0) {
      close(c->errors);
      c->errors = -1;
      break;
    }
    c->line.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = c->line.find('\n')) != std::string::npos;) {
      Say(c->line.substr(0, end));
      c->line.erase(0, end + 1);
    }
  }
  if (atEnd && !c->line.empty()) Say(c->line);
  if (atEnd) c->line.clear();
}

bool HasCopy(uint32_t outputName) {
  return std::any_of(parent.copies.begin(), parent.copies.end(),
                     [outputName](const OutputCopy* c) { return c->outputName == outputName; });
}

bool OutputPresent(uint32_t outputName) {
  const std::vector<WaylandOutput*>& outputs = WaylandOutputs();
  return std::any_of(outputs.begin(), outputs.end(),
                     [outputName](const WaylandOutput* o) { return o->globalName == outputName; });
}

void AskToEnd(OutputCopy* c) {
  if (c->ending) return;
  kill(c->pid, SIGTERM);
  c->ending = true;
  c->killAfter = NowMilliseconds() + kEndMilliseconds;
}

// The output goes, and its copy with it; the others carry on.
void OnOutputRemoved(WaylandOutput* output) {
  for (OutputCopy* c : parent.copies) {
    if (c->outputName == output->globalName) AskToEnd(c);
  }
}

// Starts the copy for one output: this program again, with the same
// arguments after the one that makes it a copy, its error output a pipe to
// the parent. The copy that keeps the frame count is one while it runs.
bool StartCopy(uint32_t outputName) {
  const bool reports = std::none_of(parent.copies.begin(), parent.copies.end(),
                                    [](const OutputCopy* c) { return c->reports && !c->ending; });
  const std::string mark =
      std::string(reports ? kReportingCopy : kQuietCopy) + std::to_string(outputName);
  std::vector<char*> argv{parent.arguments->argv[0], const_cast<char*>(mark.c_str())};
  for (int i = 1; i < parent.arguments->argc; ++i) argv.push_back(parent.arguments->argv[i]);
  argv.push_back(nullptr);
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) {
    parent.failure =
        std::string("cannot start the saver for a Wayland output: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(errors[1]);
  const int pidfd = failed == 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (failed == 0 && pidfd < 0) {
    failed = errno;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (failed != 0) {
    close(errors[0]);
    parent.failure =
        std::string("cannot start the saver for a Wayland output: ") + std::strerror(failed);
    return false;
  }
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  parent.copies.push_back(new OutputCopy{outputName, pid, pidfd, errors[0], {}, reports, false, 0});
  return true;
}

// Every output with a mode and no copy gets one, up to the cap. Copies still
// ending count too, so that outputs that come and go faster than a copy
// starts and ends cannot pile up processes.
bool CoverOutputs() {
  size_t waiting = 0;
  for (const WaylandOutput* o : WaylandOutputs()) {
    if (!o->done || o->width <= 0 || o->height <= 0 || HasCopy(o->globalName)) continue;
    if (parent.copies.size() >= kMostWaylandOutputs) {
      ++waiting;
      continue;
    }
    if (!StartCopy(o->globalName)) return false;
  }
  if (waiting > 0 && !parent.capSaid && parent.copies.size() >= kMostWaylandOutputs) {
    parent.capSaid = true;
    Say("vennark: the saver covers at most " + std::to_string(kMostWaylandOutputs) +
        " Wayland outputs; " + std::to_string(waiting) + " more are left uncovered");
  }
  return true;
}

std::string LostReason() {
  return "lost the connection to the Wayland compositor";
}

// A copy ended with `status` without being asked to. -1: carry on; otherwise
// the program's exit code.
int CopyEnded(uint32_t outputName, int status, std::string* problem) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;  // Escape
  // Whether its output went away (an output unplugged takes its copy with it),
  // or the compositor did: the registry's news arrive before a sync's "done".
  if (!WaylandRoundTrip(kWaylandAnswerMilliseconds)) {
    *problem = LostReason();
    return 1;
  }
  if (!OutputPresent(outputName)) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  *problem = "the saver of a Wayland output was ended by signal " +
             std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return 1;
}

// Takes in a copy that has ended; its status in *status.
void Reap(OutputCopy* c, int* status) {
  while (waitpid(c->pid, status, 0) < 0 && errno == EINTR) {
  }
  PassLines(c, true);
  close(c->pidfd);
  std::erase(parent.copies, c);
  delete c;
}

// Asks every copy to end, waits for them (at most kEndMilliseconds), and kills
// what still runs.
void EndCopies() {
  for (OutputCopy* c : parent.copies) AskToEnd(c);
  const int64_t deadline = NowMilliseconds() + kEndMilliseconds;
  while (!parent.copies.empty()) {
    const int64_t left = deadline - NowMilliseconds();
    std::vector<OutputCopy*> watched = parent.copies;
    std::vector<pollfd> fds;
    for (const OutputCopy* c : watched) fds.push_back(pollfd{c->pidfd, POLLIN, 0});
    if (left <= 0 || poll(fds.data(), fds.size(), static_cast<int>(left)) == 0) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      int status = 0;
      if (fds[i].revents) Reap(watched[i], &status);
    }
  }
  while (!parent.copies.empty()) {
    OutputCopy* c = parent.copies.front();
    kill(c->pid, SIGKILL);
    int status = 0;
    Reap(c, &status);
  }
}

// Kills the copies that were asked to end and did not within the time; the
// time until the next such look, or -1 for none.
int32_t KillLateCopies() {
  const int64_t now = NowMilliseconds();
  int64_t next = -1;
  for (OutputCopy* c : parent.copies) {
    if (!c->ending) continue;
    if (c->killAfter <= now) {
      kill(c->pid, SIGKILL);
      continue;
    }
    if (next < 0 || c->killAfter - now < next) next = c->killAfter - now;
  }
  return static_cast<int32_t>(next);
}

// Waits for the next thing to happen and handles it. -1: carry on; otherwise
// the program's exit code, with any reason in *problem.
int RunOnce(std::string* problem) {
  if (SaverStopRequested()) return 0;
  if (!CoverOutputs()) {
    *problem = parent.failure;
    return 1;
  }
  // The stop signal, then each copy's end and its error output.
  std::vector<pollfd> fds{pollfd{SaverStopFd(), POLLIN, 0}};
  std::vector<OutputCopy*> watched = parent.copies;
  for (const OutputCopy* c : watched) {
    fds.push_back(pollfd{c->pidfd, POLLIN, 0});
    fds.push_back(pollfd{c->errors, POLLIN, 0});  // ignored by poll once -1
  }
  if (!WaitForWaylandEventsOr(fds.data(), fds.size(), KillLateCopies())) {
    *problem = LostReason();
    return 1;
  }
  int result = -1;
  for (size_t i = 0; i < watched.size(); ++i) {
    OutputCopy* c = watched[i];
    if (fds[2 + 2 * i].revents) PassLines(c, false);
    if (!fds[1 + 2 * i].revents) continue;
    const OutputCopy ended = *c;
    int status = 0;
    Reap(c, &status);
    if (!ended.ending && result < 0) result = CopyEnded(ended.outputName, status, problem);
  }
  return result;
}

bool ReadName(std::string_view text, uint32_t* name) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + static_cast<uint64_t>(digit - '0');
  }
  if (value > UINT32_MAX) return false;
  *name = static_cast<uint32_t>(value);
  return true;
}
}  // namespace

bool TakeWaylandCopyArgument(int* argc, char*** argv, uint32_t* outputName, bool* reports) {
  if (*argc < 2) return false;
  const std::string_view first = (*argv)[1];
  for (std::string_view mark : {kReportingCopy, kQuietCopy}) {
    if (!first.starts_with(mark) || !ReadName(first.substr(mark.size()), outputName)) continue;
    *reports = mark == kReportingCopy;
    (*argv)[1] = (*argv)[0];
    ++*argv;
    --*argc;
    return true;
  }
  return false;
}

bool ChooseWayland(const SaverArguments& arguments, std::string* problem) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !arguments.given && wayland && *wayland && ConnectWayland(problem);
}

int RunWaylandParent(const SaverArguments& arguments) {
  DeferSaverStopToLoop();
  TellHowToLeave();  // once, for every output's copy
  parent = CopyParent{};
  parent.arguments = &arguments;
  WatchWaylandOutputRemoval(OnOutputRemoved);
  std::string problem;
  int result = -1;
  while (result < 0) result = RunOnce(&problem);
  EndCopies();
  UnwatchWaylandOutputRemoval(OnOutputRemoved);
  EndByStopSignal();
  if (!problem.empty()) Say("vennark: " + problem);
  return result;
}
