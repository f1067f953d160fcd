// The saver loop for a given window: the plain loop plus a look at the display
// size after every frame and at the stop request.
#include "saver/hosted_saver.h"

#include <csignal>

#include "keyboard/keyboard.h"
#include "saver/saver.h"
#include "screen/screen.h"
#include "window/host.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;

bool DisplaySizeChanged(const SaverSession& s) {
  return HostWindows().PrimaryDisplayWidth() != s.width ||
         HostWindows().PrimaryDisplayHeight() != s.height;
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

void RunSaverFollowingDisplay() {
  SaverSession session;
  SetUpSaver(&session);
  while (!stopRequested && RunSaverFrame(&session)) {
    if (!DisplaySizeChanged(session)) continue;
    // The screen, the sprite and the ring count all depend on the size: the
    // saver is taken down as at its end and set up again.
    TearDownSaver(&session);
    CloseKeyboardInput();
    EndScreenSystem();
    SetUpSaver(&session);
  }
  TearDownSaver(&session);
}
