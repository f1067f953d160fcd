// Binds the stop request to SIGTERM (which XScreenSaver sends when the saver
// is to end) and SIGINT. After its clean-up the program ends by the signal it
// received, so that its parent sees why it ended. Other signals keep their
// default action.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "saver/hosted_saver.h"

namespace {
constexpr int kStopSignals[] = {SIGTERM, SIGINT};
// A display that no longer answers (a stopped X server) would hold the loop:
// this long after the request the program ends without its clean-up.
constexpr unsigned kCleanUpSeconds = 2;

struct StopSignalState {
  volatile sig_atomic_t received;  // the signal that asked for the stop, or 0
  volatile sig_atomic_t deferred;  // the saver loop runs and has things to clean up
  int wake[2];                     // written once a stop is requested, for a poll's sake
};
StopSignalState state{0, 0, {-1, -1}};

// Async-signal-safe: the default action back, and the signal again.
void EndBy(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

void OnCleanUpTooLong(int) {
  EndBy(state.received);
}

void OnStop(int signal) {
  // Until the loop runs there is nothing to clean up: the display connection
  // may be waiting for a server that never answers.
  if (!state.deferred) EndBy(signal);
  if (state.received) return;
  state.received = signal;
  RequestSaverStop();
  if (state.wake[1] >= 0) [[maybe_unused]]
    ssize_t written = write(state.wake[1], "", 1);
  struct sigaction action {};
  action.sa_handler = OnCleanUpTooLong;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(kCleanUpSeconds);
}
}  // namespace

void StopSaverOnTerminate() {
  if (state.wake[0] < 0 && pipe2(state.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    state.wake[0] = state.wake[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  // Calls under way carry on; the loop looks at the request after the frame.
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) {
    // A signal the program was started with ignored (nohup, a background job) stays ignored.
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void DeferSaverStopToLoop() {
  state.deferred = 1;
}

int SaverStopFd() {
  return state.wake[0];
}

void EndByStopSignal() {
  if (!state.received) return;
  std::fflush(nullptr);
  EndBy(state.received);
}
