// The idle mode's one loop: it polls the desktop's idle source, a signalfd for
// the stop signals and, while the saver runs, the saver's pidfd. The saver is
// this program again (/proc/self/exe) with the user's other options, so it
// covers every output as it does when started by hand.
#include "saver/linux/idle_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "idle/idle_source.h"
#include "runtime/long_options.h"
#include "saver/linux/run_options.h"

extern char** environ;

namespace {
constexpr uint64_t kLongestIdleSeconds = 86400;
// The saver ends its frame and cleans up within 2 s of SIGTERM; then it is killed.
constexpr int kSaverEndMilliseconds = 3000;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct IdleMode {
  IdleSource source;
  std::vector<std::string> saverArguments;  // argv[0] and the options other than --idle
  pid_t saver = -1;
  int saverFd = -1;    // the saver's pidfd while it runs
  sigset_t saverMask;  // the signal mask the program was started with, for the saver
};

bool IsIdleOption(std::string_view argument) {
  return OptionName(argument) == "--idle";
}

// The saver's environment: this one, with the mark that it was started when idle.
std::vector<char*> SaverEnvironment(std::string* mark) {
  std::vector<char*> variables;
  const size_t nameLength = std::strlen(kStartedWhenIdleVariable);
  for (char** v = environ; *v; ++v) {
    if (std::strncmp(*v, kStartedWhenIdleVariable, nameLength) == 0 && (*v)[nameLength] == '=') {
      continue;
    }
    variables.push_back(*v);
  }
  *mark = std::string(kStartedWhenIdleVariable) + "=1";
  variables.push_back(mark->data());
  variables.push_back(nullptr);
  return variables;
}

void StartSaver(IdleMode* m) {
  std::vector<char*> argv;
  for (auto& a : m->saverArguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string mark;
  std::vector<char*> environment = SaverEnvironment(&mark);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The stop signals are blocked here, for the signalfd; the saver takes them as usual.
  posix_spawnattr_setsigmask(&attributes, &m->saverMask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int error =
      posix_spawn(&pid, "/proc/self/exe", nullptr, &attributes, argv.data(), environment.data());
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    std::fprintf(stderr, "vennark: cannot start the saver: %s\n", std::strerror(error));
    return;
  }
  m->saver = pid;
  m->saverFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void ReapSaver(IdleMode* m) {
  int status = 0;
  while (waitpid(m->saver, &status, 0) < 0 && errno == EINTR) {
  }
  if (m->saverFd >= 0) close(m->saverFd);
  m->saver = -1;
  m->saverFd = -1;
}

// Asks the saver to end and waits for it, killing it when it takes too long.
void EndSaver(IdleMode* m) {
  if (m->saver < 0) return;
  kill(m->saver, SIGTERM);
  pollfd ended{.fd = m->saverFd, .events = POLLIN, .revents = 0};
  if (m->saverFd < 0 || poll(&ended, 1, kSaverEndMilliseconds) <= 0) kill(m->saver, SIGKILL);
  ReapSaver(m);
}

// A saver that ended while idle (Escape) comes back only when the source
// reports idle again, after input and the next idle time.
void OnIdle(void* data) {
  auto* m = static_cast<IdleMode*>(data);
  if (m->saver < 0) StartSaver(m);
}

void OnActive(void* data) {
  auto* m = static_cast<IdleMode*>(data);
  // Its end is seen on its pidfd.
  if (m->saver >= 0) kill(m->saver, SIGTERM);
}

// One idle mode per session: a lock on a file named after the display, held
// for as long as this process lives (and gone with it, unlike a pid file).
// Answers false when another process holds it.
bool LockSession(std::string* problem) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  std::string display = wayland && *wayland ? wayland : x11 && *x11 ? x11 : "none";
  for (char& c : display) {
    if (c == '/') c = '_';
  }
  std::string path =
      runtime && *runtime ? std::string(runtime) : "/tmp/vennark-" + std::to_string(getuid());
  if (!(runtime && *runtime)) mkdir(path.c_str(), 0700);
  path += "/vennark-idle-" + display + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *problem = "--idle: cannot open the lock " + QuotedText(path) + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // kept open until the process ends
  close(fd);
  if (errno != EWOULDBLOCK) {
    *problem = "--idle: cannot lock " + QuotedText(path) + ": " + std::strerror(errno);
  }
  return false;
}

// Takes --idle and its value out of the arguments; checks the others as the
// saver will read them, so that a mistake shows now and not at the first idle time.
bool ReadIdleCommandLine(int argc, char** argv, uint32_t* seconds, std::vector<std::string>* rest,
                         std::string* problem) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  bool found = false;
  for (size_t k = 0; k < arguments.size(); ++k) {
    std::string_view name = OptionName(arguments[k]);
    if (name == "-root" || name == "-window-id") {
      return FailWith(problem, "--idle: the saver covers the screens itself; " + std::string(name) +
                                   " does not go with --idle");
    }
    if (!IsIdleOption(arguments[k])) {
      rest->push_back(arguments[k]);
      continue;
    }
    std::string_view value;
    uint64_t number = 0;
    if (!TakeOptionValue(arguments, &k, &value, problem) ||
        !ReadNumberOption("--idle", value, 1, kLongestIdleSeconds, &number, problem)) {
      return false;
    }
    *seconds = static_cast<uint32_t>(number);
    found = true;
  }
  std::vector<std::string> saverOptions = *rest;
  RunOptions options;
  if (!TakeRunOptions(&saverOptions, &options, problem)) return false;
  return found;
}

bool OpenIdleSource(uint32_t milliseconds, const IdleListener& listener, IdleSource* source,
                    std::string* problem) {
  using Opener = bool (*)(uint32_t, const IdleListener&, IdleSource*, std::string*);
  constexpr Opener kOpeners[] = {OpenWaylandIdle, OpenMutterIdle, OpenX11Idle};
  std::string reasons;
  for (Opener open : kOpeners) {
    std::string reason;
    if (open(milliseconds, listener, source, &reason)) return true;
    if (!reason.empty()) reasons += "; " + reason;
  }
  *problem =
      "--idle: this desktop offers no idle signal (ext_idle_notifier_v1, org_kde_kwin_idle,"
      " org.gnome.Mutter.IdleMonitor, or an X server's IDLETIME)" +
      reasons;
  return false;
}

// The stop signals, unless the program was started with one ignored (nohup).
sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  return set;
}

[[noreturn]] void EndBySignal(int signal, const sigset_t& originalMask) {
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &originalMask, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}
}  // namespace

const char* IdleModeUsage() {
  return "\n"
         "Idle mode: vennark --idle SECONDS [-delay=MS]\n"
         "  stays in the background and, after SECONDS (1 to 86400) without input, shows\n"
         "  the saver with the other options; any key, pointer motion or button ends it,\n"
         "  and it comes back after the next SECONDS without input. The idle time comes\n"
         "  from the desktop: ext_idle_notifier_v1 or org_kde_kwin_idle (Wayland), GNOME's\n"
         "  org.gnome.Mutter.IdleMonitor, or the X server's IDLETIME; what holds idle off\n"
         "  (a Wayland idle inhibitor, GNOME's inhibitors, X11's screen saver reset) is\n"
         "  respected. One runs per session (a lock in XDG_RUNTIME_DIR). Exit codes:\n"
         "  0 another idle mode runs in this session; 1 the desktop offers no idle signal\n"
         "  or goes away; 2 a mistyped option; SIGTERM, SIGINT, SIGHUP end it and its\n"
         "  saver, and then it by that signal (143, 130, 129).\n";
}

bool AsksForIdleMode(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (IsIdleOption(argv[i])) return true;
  }
  return false;
}

int RunIdleMode(int argc, char** argv) {
  IdleMode m;
  uint32_t seconds = 0;
  std::string problem;
  std::vector<std::string> rest;
  if (!ReadIdleCommandLine(argc, argv, &seconds, &rest, &problem)) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 2;
  }
  m.saverArguments.push_back(argc > 0 ? argv[0] : "vennark");
  m.saverArguments.insert(m.saverArguments.end(), rest.begin(), rest.end());

  const sigset_t stopSignals = StopSignalSet();
  sigset_t& originalMask = m.saverMask;
  sigprocmask(SIG_BLOCK, &stopSignals, &originalMask);
  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  // Blocked with nothing to read them, the stop signals would be lost.
  if (signals < 0) {
    std::fprintf(stderr, "vennark: --idle: cannot read signals: %s\n", std::strerror(errno));
    return 1;
  }

  // The saver's end is seen on its pidfd (Linux 5.3 and later); where there is
  // none (an older kernel, valgrind) it would go unseen and no saver would
  // come back, so say so now.
  const int ownFd = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
  if (ownFd < 0) {
    std::fprintf(stderr, "vennark: --idle: cannot watch the saver: pidfd_open: %s\n",
                 std::strerror(errno));
    return 1;
  }
  close(ownFd);
  if (!LockSession(&problem)) {
    if (!problem.empty()) {
      std::fprintf(stderr, "vennark: %s\n", problem.c_str());
      return 1;
    }
    std::fputs("vennark: an idle mode already runs in this session; this one ends\n", stderr);
    return 0;
  }
  const IdleListener listener{.idle = OnIdle, .active = OnActive, .data = &m};
  if (!OpenIdleSource(seconds * 1000u, listener, &m.source, &problem)) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "vennark: idle mode: the saver starts after %u s without input (idle signal: %s)\n",
               seconds, m.source.name);
  for (;;) {
    pollfd fds[3] = {};
    int timeout = -1;
    bool connected = m.source.prepare(m.source.connection, &fds[0], &timeout);
    fds[1] = {.fd = signals, .events = POLLIN, .revents = 0};
    fds[2] = {.fd = m.saverFd, .events = POLLIN, .revents = 0};
    if (connected && poll(fds, 3, timeout) < 0 && errno != EINTR) connected = false;
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        EndSaver(&m);
        m.source.close(m.source.connection);
        EndBySignal(static_cast<int>(info.ssi_signo), originalMask);
      }
    }
    if (fds[2].revents & POLLIN) ReapSaver(&m);
    if (connected) connected = m.source.dispatch(m.source.connection, fds[0].revents);
    if (!connected) {
      EndSaver(&m);
      std::fprintf(stderr, "vennark: idle mode: lost the connection to %s\n",
                   m.source.lost(m.source.connection));
      m.source.close(m.source.connection);
      return 1;
    }
  }
}
