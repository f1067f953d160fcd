#include "saver/linux/how_to_leave.h"

#include <unistd.h>

#include <cstdio>

void TellHowToLeave() {
  if (!isatty(STDERR_FILENO)) return;
  std::fputs("vennark: press Escape to end the saver (the mouse and other keys do not)\n", stderr);
}
