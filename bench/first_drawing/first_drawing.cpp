// Times a program's first drawing on an X display: starts the program and says
// how long after its start its drawing on the root window (as the Damage
// extension reports it) first covered PIXELS pixels: 1 for the first drawing of
// any size, the screen's for a first frame that fills the screen. The program
// is left running for the caller to measure further and end.
//
//   vennark-first-drawing SECONDS PIXELS PROGRAM [ARGUMENT...]
//
// Prints "PID" on the first line at once, then "first-drawing MS", or
// "no-drawing" when not that much was drawn within SECONDS. Exit code 0 when it
// saw the drawing, 1 when not, 2 on a usage or display error.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vennark-first-drawing SECONDS PIXELS PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const double limit = std::atof(argv[1]);
  const double pixels = std::atof(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "vennark-first-drawing: cannot open the display named by DISPLAY\n");
    return 2;
  }
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "vennark-first-drawing: the X server has no Damage extension\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  // Every drawing is an event of its own, so that the first one is not held
  // back until a report is acknowledged.
  XDamageCreate(display, root, XDamageReportRawRectangles);
  XSync(display, False);
  // A new damage object reports all of the window once: that is no drawing.
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
  }

  const double start = Now();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "vennark-first-drawing: cannot start a process\n");
    return 2;
  }
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[3], argv + 3);
    std::fprintf(stderr, "vennark-first-drawing: cannot run %s\n", argv[3]);
    _exit(127);
  }
  std::printf("%d\n", static_cast<int>(child));
  std::fflush(stdout);

  const int connection = ConnectionNumber(display);
  double drawn = 0;  // pixels, each drawing counted whole
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != eventBase + XDamageNotify) continue;
      const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
      drawn += static_cast<double>(damage->area.width) * damage->area.height;
      if (drawn >= pixels) {
        std::printf("first-drawing %.1f\n", (Now() - start) * 1000.0);
        return 0;
      }
    }
    const double left = limit - (Now() - start);
    if (left <= 0) break;
    pollfd wait{connection, POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left * 1000.0) + 1);
  }
  std::printf("no-drawing\n");
  return 1;
}
