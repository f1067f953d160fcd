// Time seam for the headless build: a virtual clock that pauses advance, so
// runs are fast and repeatable; a real pause only when asked for.
#include "runtime/memory/virtual_clock.h"

#include <time.h>

namespace {
struct VirtualClockBinding final : SaverClock {
  uint32_t now = 0;
  uint32_t threadId = 1;
  int32_t resolutionRaised = 0;
  bool realPauses = false;
  uint64_t pausedMilliseconds = 0;
  VirtualPauseHook pauseHook = nullptr;
  void* pauseContext = nullptr;

  uint32_t TickCount() override { return now; }
  uint32_t CurrentThreadId() override { return threadId; }
  void RaiseTimerResolution() override { ++resolutionRaised; }
  void Pause(int32_t milliseconds) override {
    if (pauseHook) pauseHook(pauseContext);
    uint32_t step = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0u;
    now += step;
    pausedMilliseconds += step;
    if (realPauses && milliseconds > 0) {
      timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
      nanosleep(&wait, nullptr);
    }
  }
};
VirtualClockBinding binding;
}  // namespace

SaverClock* VirtualClock() {
  return &binding;
}
void SetVirtualTime(uint32_t milliseconds) {
  binding.now = milliseconds;
}
void SetVirtualThreadId(uint32_t id) {
  binding.threadId = id;
}
void UseRealPauses(bool real) {
  binding.realPauses = real;
}
int32_t VirtualTimerResolutionRaises() {
  return binding.resolutionRaised;
}
uint64_t VirtualPausedMilliseconds() {
  return binding.pausedMilliseconds;
}
void SetVirtualPauseHook(VirtualPauseHook hook, void* context) {
  binding.pauseHook = hook;
  binding.pauseContext = context;
}
