// The saver's pause after a frame, on the installed clock.
#include "runtime/clock.h"
#include "saver/saver.h"

namespace {
bool timerResolutionRaised = false;
}  // namespace

void SleepMilliseconds(int32_t milliseconds) {
  // Raised once and never lowered, so short pauses last about as long as asked.
  if (!timerResolutionRaised) {
    timerResolutionRaised = true;
    Clock().RaiseTimerResolution();
  }
  Clock().Pause(milliseconds);
}
