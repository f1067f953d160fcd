// Binds the stop request to SIGTERM, which XScreenSaver sends when the saver
// is to end.
#include <signal.h>

#include "saver/hosted_saver.h"

namespace {
void OnTerminate(int) {
  RequestSaverStop();
}
}  // namespace

void StopSaverOnTerminate() {
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  // Calls under way carry on; the loop looks at the request after the frame.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}
