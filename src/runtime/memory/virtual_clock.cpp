// Time seam for the headless build: a virtual clock that pauses advance, so
// runs are fast and repeatable; nothing is ever waited for.
#include "runtime/memory/virtual_clock.h"

namespace {
struct VirtualClockBinding final : SaverClock {
  uint32_t now = 0;
  uint32_t threadId = 1;
  uint64_t pausedMilliseconds = 0;
  VirtualPauseHook pauseHook = nullptr;
  void* pauseContext = nullptr;

  uint32_t TickCount() override { return now; }
  uint32_t CurrentThreadId() override { return threadId; }
  void RaiseTimerResolution() override {}  // a virtual clock has no timer to tune
  void Pause(int32_t milliseconds) override {
    if (pauseHook) pauseHook(pauseContext);
    uint32_t step = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0u;
    now += step;
    pausedMilliseconds += step;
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
uint64_t VirtualPausedMilliseconds() {
  return binding.pausedMilliseconds;
}
void SetVirtualPauseHook(VirtualPauseHook hook, void* context) {
  binding.pauseHook = hook;
  binding.pauseContext = context;
}
