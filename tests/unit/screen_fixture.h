// The screen's unit tests run against a recording device, a recording window
// system and a virtual clock; every test starts with the screen system unready.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_clock_for_screen.h"
#include "fakes/fake_graphics_device.h"
#include "fakes/fake_host_windows_for_screen.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/messages.h"

using Calls = std::vector<std::string>;

class ScreenTest : public testing::Test {
 protected:
  FakeGraphicsDevice device;
  ScreenTestWindows windows;
  ScreenTestClock clock;
  WindowHandle host = nullptr;

  void SetUp() override {
    InstallGraphicsDevice(&device);
    InstallHostWindowSystem(&windows);
    InstallSaverClock(&clock);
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
