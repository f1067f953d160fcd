// A virtual clock for the screen's tests: every pause moves time on by a set
// step, so a wait loop runs without real waiting.
#pragma once

#include <cstdint>

#include "runtime/clock.h"

struct ScreenTestClock : SaverClock {
  uint32_t now = 1000;
  uint32_t millisecondsPerPause = 1;
  int32_t pauses = 0;

  uint32_t TickCount() override { return now; }
  uint32_t CurrentThreadId() override { return 1; }
  void RaiseTimerResolution() override {}
  void Pause(int32_t) override {
    ++pauses;
    now += millisecondsPerPause;
  }
};
