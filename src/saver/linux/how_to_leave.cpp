#include "saver/linux/how_to_leave.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "saver/linux/idle_mode.h"

void TellHowToLeave() {
  if (!isatty(STDERR_FILENO)) return;
  // Started by the idle mode, any input ends it.
  if (std::getenv(kStartedWhenIdleVariable)) return;
  std::fputs("vennark: press Escape to end the saver (the mouse and other keys do not)\n", stderr);
}
