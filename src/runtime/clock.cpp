// Holds the installed time seam.
#include "runtime/clock.h"

namespace {
SaverClock* installed = nullptr;
}  // namespace

void InstallSaverClock(SaverClock* clock) {
  installed = clock;
}

SaverClock& Clock() {
  return *installed;
}
