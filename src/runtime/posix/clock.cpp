// Time seam on Linux: the monotonic clock and nanosleep. The timer there is
// already fine-grained, so raising its resolution does nothing.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "runtime/clocks.h"

namespace {
struct PosixClockBinding final : SaverClock {
  uint32_t TickCount() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(milliseconds);
  }
  uint32_t CurrentThreadId() override { return static_cast<uint32_t>(gettid()); }
  void RaiseTimerResolution() override {}
  void Pause(int32_t milliseconds) override {
    if (milliseconds <= 0) {
      sched_yield();  // a zero pause only gives up the rest of the time slice
      return;
    }
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
};
PosixClockBinding binding;
}  // namespace

SaverClock* PosixClock() {
  return &binding;
}
