// The screen's unit tests run against the memory device behind a recording
// device, a recording window system and the virtual clock; every test starts
// with the screen system unready. Locks hand out rows longer than the surface's,
// as a real device may, so that the logic must follow the pitch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/recording_device.h"
#include "fakes/fake_host_windows_for_screen.h"
#include "saver/memory/virtual_clock.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/messages.h"

using Calls = std::vector<std::string>;

class ScreenTest : public testing::Test {
 protected:
  static constexpr uint32_t kStartTime = 1000;

  RecordingDevice device{MemoryGraphicsDevice()};
  ScreenTestWindows windows;
  WindowHandle host = nullptr;

  void SetUp() override {
    ResetMemoryDevice();
    device.rowPadding = 8;
    InstallGraphicsDevice(&device);
    InstallHostWindowSystem(&windows);
    InstallSaverClock(VirtualClock());
    UseRealPauses(false);
    SetVirtualTime(kStartTime);
  }
  void TearDown() override { EndScreenSystem(); }

  // Ready, and a screen of that size open in a new host; the calls so far are dropped.
  void OpenScreen(int32_t width = 8, int32_t height = 4) {
    ASSERT_NE(InitScreenSystem(), 0);
    host = windows.MakeHost(width, height);
    ASSERT_EQ(OpenScreenInWindow(host, 0, 0, width, height, 0, 0, 0, 0), 1);
    device.TakeCalls();
    windows.TakeCalls();
  }

  WindowHandle Child() {
    for (ScreenTestWindow& w : windows.windows) {
      if (w.className == "STATIC" && w.alive) return &w;
    }
    return nullptr;
  }
};
