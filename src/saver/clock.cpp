// Holds the installed time seam.
#include "saver/clock.h"

#include "saver/saver.h"

namespace {
SaverClock* installed = nullptr;
bool timerResolutionRaised = false;
}  // namespace

void InstallSaverClock(SaverClock* clock) {
  installed = clock;
}

SaverClock& Clock() {
  return *installed;
}

void SleepMilliseconds(int32_t milliseconds) {
  // Raised once and never lowered, so short pauses last about as long as asked.
  if (!timerResolutionRaised) {
    timerResolutionRaised = true;
    Clock().RaiseTimerResolution();
  }
  Clock().Pause(milliseconds);
}
