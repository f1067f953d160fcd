// The window library's unit tests run against a recording window system; every
// test starts with an empty window table and an empty event queue.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_host_windows.h"
#include "window/messages.h"
#include "window/window.h"

using Calls = std::vector<std::string>;
using Codes = std::vector<int32_t>;

class WindowTest : public testing::Test {
 protected:
  FakeHostWindows host;

  void SetUp() override {
    InstallHostWindowSystem(&host);
    InitWindowLibrary();
  }
  void TearDown() override { EndWindowLibrary(); }

  // The saver's window: number 0 over a 640 x 480 display; the calls so far are dropped.
  WindowHandle OpenSaverWindow(ObjectNumber number = 0) {
    WindowHandle window = OpenHostWindow(number, 0, 0, 640, 480, "", 0x80000000u);
    host.TakeCalls();
    return window;
  }

  // What the saver's drain sees in one frame: every code up to the first 0.
  Codes Drain() {
    Codes codes;
    for (int32_t code = PollWindowEvent(); code != 0 && codes.size() < 100;
         code = PollWindowEvent()) {
      codes.push_back(code);
    }
    return codes;
  }
};
