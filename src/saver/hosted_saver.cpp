// The saver loop of the Linux program, frame by frame over the saver's steps.
#include "saver/hosted_saver.h"

#include <csignal>

#include "keyboard/keyboard.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "window/host.h"
#include "window/window.h"

namespace {
// Between looks at the keyboard while the picture is held: short enough that
// Escape ends the program at once, long enough to cost next to nothing.
constexpr int32_t kHoldPauseMilliseconds = 10;

volatile std::sig_atomic_t stopRequested = 0;

bool DisplaySizeChanged(const SaverSession& s) {
  return HostWindows().PrimaryDisplayWidth() != s.width ||
         HostWindows().PrimaryDisplayHeight() != s.height;
}

// Sets the saver up; false when it has nothing to show its rings on.
bool SetUp(SaverSession* s, SaverLoop* loop) {
  SetUpSaver(s);
  loop->width = s->width;
  loop->height = s->height;
  loop->noScreen = !s->pictureReady;
  return s->pictureReady;
}

// The last picture stays while the window's events are still answered (a
// repaint presents it again), until Escape is held or a stop is requested, or
// (when the loop follows the display) the display's size changes: true then.
bool HoldPicture(const SaverSession& session, const SaverLoop& loop) {
  while (!stopRequested) {
    while (PollWindowEvent() != 0) {
    }
    if (loop.followDisplay && DisplaySizeChanged(session)) return true;
    SleepMilliseconds(kHoldPauseMilliseconds);
    SampleKeyboard();
    if (IsKeyDown(DIK_ESCAPE_CODE)) return false;
  }
  return false;
}
}  // namespace

void RequestSaverStop() {
  stopRequested = 1;
}

bool SaverStopRequested() {
  return stopRequested != 0;
}

void ClearSaverStopRequest() {
  stopRequested = 0;
}

int RunSaverLoop(SaverLoop* loop) {
  SaverSession session;
  bool ready = SetUp(&session, loop);
  // The seed goes in before the first frame draws a number, as vennark-render does it.
  if (loop->seeded) SeedRandom(loop->seed);
  int64_t frames = 0;
  if (loop->frameShown) loop->frameShown(frames);
  bool going = ready;
  while (going && !stopRequested) {
    if (loop->frameLimit >= 0 && frames >= loop->frameLimit) {
      if (!HoldPicture(session, *loop)) break;
    } else {
      going = RunSaverFrame(&session);
      ++frames;
      if (loop->frameShown) loop->frameShown(frames);
      if (!going || !loop->followDisplay || !DisplaySizeChanged(session)) continue;
    }
    // The screen, the sprite and the ring count all depend on the size: the
    // saver is taken down as at the program's end and set up again. With a
    // seed it starts over as vennark-render does at that size, so that the
    // picture at the new size is that of the seed and the frame count.
    TearDownSaver(&session);
    EndSaverSystems();
    going = ready = SetUp(&session, loop);
    if (loop->seeded) SeedRandom(loop->seed);
    frames = 0;
    if (loop->frameShown) loop->frameShown(frames);
  }
  TearDownSaver(&session);
  return ready ? 0 : 1;
}
