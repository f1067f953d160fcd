// Time seam on Windows: KERNEL32 ticks, thread id and Sleep; WINMM timer resolution.
#include <windows.h>

#include "runtime/clocks.h"

namespace {
struct Win32ClockBinding final : SaverClock {
  uint32_t TickCount() override { return GetTickCount(); }
  uint32_t CurrentThreadId() override { return GetCurrentThreadId(); }
  void RaiseTimerResolution() override { timeBeginPeriod(1); }
  void Pause(int32_t milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
};
Win32ClockBinding binding;
}  // namespace

SaverClock* Win32Clock() {
  return &binding;
}
