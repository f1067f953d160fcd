// Runs a copy of the program on every Wayland output. A copy learns its output
// by the output's registry name: libwayland-server numbers the globals of a
// display once for all its clients and never reuses a number while it runs, so
// the name the parent saw is the one the copy sees, an output unplugged and
// plugged again gets a new one, and no protocol beyond wl_output version 2 is
// needed (wl_output's own "name" event needs version 4, which not every
// compositor offers, and xdg-output is one more protocol to be offered).
#include "saver/linux/wayland_outputs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "saver/hosted_saver.h"
#include "wayland/wayland_client.h"

extern char** environ;

namespace {
// How often the parent looks at its copies and its outputs while nothing happens.
constexpr int32_t kLookMilliseconds = 100;
// How long copies asked to end may take before they are killed: below the two
// seconds the program itself has to end after a stop signal.
constexpr int32_t kEndMilliseconds = 1500;

struct OutputCopy {
  uint32_t outputName;
  pid_t pid;
  bool ending;  // asked to end by the parent: how it ends is of no interest
};

struct CopyParent {
  char** argv;
  std::vector<OutputCopy> copies;
  std::string failure;  // a copy that could not be started
};
CopyParent parent;

void SleepMilliseconds(int32_t milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

OutputCopy* CopyOf(pid_t pid) {
  for (OutputCopy& c : parent.copies) {
    if (c.pid == pid) return &c;
  }
  return nullptr;
}

bool HasCopy(uint32_t outputName) {
  return std::any_of(parent.copies.begin(), parent.copies.end(),
                     [outputName](const OutputCopy& c) { return c.outputName == outputName; });
}

bool OutputPresent(uint32_t outputName) {
  const std::vector<WaylandOutput*>& outputs = WaylandOutputs();
  return std::any_of(outputs.begin(), outputs.end(),
                     [outputName](const WaylandOutput* o) { return o->globalName == outputName; });
}

// The output goes, and its copy with it; the others carry on.
void OnOutputRemoved(WaylandOutput* output) {
  for (OutputCopy& c : parent.copies) {
    if (c.outputName != output->globalName || c.ending) continue;
    kill(c.pid, SIGTERM);
    c.ending = true;
  }
}

// Starts the copy for one output: this program again, with the same
// arguments, and the output's name in its environment.
bool StartCopy(uint32_t outputName) {
  const std::string prefix = std::string(kWaylandOutputVariable) + "=";
  const std::string mine = prefix + std::to_string(outputName);
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) environment.push_back(*e);
  }
  environment.push_back(const_cast<char*>(mine.c_str()));
  environment.push_back(nullptr);
  pid_t pid = 0;
  int failed =
      posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, parent.argv, environment.data());
  if (failed != 0) {
    parent.failure =
        std::string("cannot start the saver for a Wayland output: ") + std::strerror(failed);
    return false;
  }
  parent.copies.push_back(OutputCopy{outputName, pid, false});
  return true;
}

// Every output with a mode and no copy gets one.
bool CoverOutputs() {
  for (const WaylandOutput* o : WaylandOutputs()) {
    if (!o->done || o->width <= 0 || o->height <= 0 || HasCopy(o->globalName)) continue;
    if (!StartCopy(o->globalName)) return false;
  }
  return true;
}

// Asks every copy to end, waits a while for them, and kills what still runs.
void EndCopies() {
  for (OutputCopy& c : parent.copies) {
    if (!c.ending) kill(c.pid, SIGTERM);
    c.ending = true;
  }
  for (int32_t waited = 0; !parent.copies.empty() && waited < kEndMilliseconds; waited += 10) {
    pid_t pid;
    while ((pid = waitpid(-1, nullptr, WNOHANG)) > 0) {
      std::erase_if(parent.copies, [pid](const OutputCopy& c) { return c.pid == pid; });
    }
    if (!parent.copies.empty()) SleepMilliseconds(10);
  }
  for (const OutputCopy& c : parent.copies) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
  }
  parent.copies.clear();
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
}  // namespace

bool ReadWaylandOutputOfCopy(uint32_t* name) {
  const char* value = std::getenv(kWaylandOutputVariable);
  if (!value || !*value) return false;
  char* end = nullptr;
  unsigned long read = std::strtoul(value, &end, 10);
  if (*end != '\0' || read > UINT32_MAX) return false;
  *name = static_cast<uint32_t>(read);
  return true;
}

void EndWithParent() {
  const pid_t parentId = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have gone before the request was made.
  if (getppid() != parentId) raise(SIGTERM);
}

int RunOnEveryWaylandOutput(char** argv, std::string* problem) {
  parent = CopyParent{};
  parent.argv = argv;
  WatchWaylandOutputRemoval(OnOutputRemoved);
  int result = -1;
  while (result < 0) {
    if (SaverStopRequested()) {
      result = 0;
      break;
    }
    if (!CoverOutputs()) {
      *problem = parent.failure;
      result = 1;
      break;
    }
    if (!WaitForWaylandEvents(kLookMilliseconds)) {
      *problem = LostReason();
      result = 1;
      break;
    }
    int status = 0;
    pid_t pid;
    while (result < 0 && (pid = waitpid(-1, &status, WNOHANG)) > 0) {
      OutputCopy* c = CopyOf(pid);
      if (!c) continue;
      const OutputCopy ended = *c;
      std::erase_if(parent.copies, [pid](const OutputCopy& k) { return k.pid == pid; });
      if (!ended.ending) result = CopyEnded(ended.outputName, status, problem);
    }
  }
  EndCopies();
  WatchWaylandOutputRemoval(nullptr);
  return result;
}
