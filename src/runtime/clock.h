// The time seam: ticks, thread identity and pauses. Windows passes through to
// KERNEL32/WINMM; Linux uses the monotonic clock; tests use a virtual clock.
#pragma once

#include <cstdint>

struct SaverClock {
  virtual ~SaverClock() = default;
  virtual uint32_t TickCount() = 0;  // milliseconds, wraps like GetTickCount
  virtual uint32_t CurrentThreadId() = 0;
  virtual void RaiseTimerResolution() = 0;       // timeBeginPeriod(1)
  virtual void Pause(int32_t milliseconds) = 0;  // Sleep
};

void InstallSaverClock(SaverClock* clock);
SaverClock& Clock();
