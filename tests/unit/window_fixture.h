// The window library's unit tests run against the in-memory window system, the
// one the headless and SDL programs run on, behind a recording wrapper; every
// test starts with no windows, an empty window table and an empty event queue.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "doubles/recording_windows.h"
#include "window/memory/memory_host.h"
#include "window/messages.h"
#include "window/window.h"

using Calls = std::vector<std::string>;
using Codes = std::vector<int32_t>;

class WindowTest : public testing::Test {
 protected:
  RecordingWindows host{MemoryHostWindows()};

  void SetUp() override {
    ResetMemoryHostWindows();
    InstallHostWindowSystem(&host);
    InitWindowLibrary();
  }
  void TearDown() override {
    EndWindowLibrary();
    ResetMemoryHostWindows();
    InstallHostWindowSystem(MemoryHostWindows());
  }

  // The saver's window: number 0 over a 640 x 480 display, shown and active;
  // what showing it raised and the calls so far are dropped.
  WindowHandle OpenSaverWindow(ObjectNumber number = 0) {
    WindowHandle window = OpenHostWindow(number, 0, 0, 640, 480, "", 0x80000000u);
    Drain();
    host.TakeCalls();
    return window;
  }

  // A child window of the system's static class, made through the recorder.
  WindowHandle MakeChild(WindowHandle parent, uint32_t style) {
    return host.CreateWindowOf(0, "STATIC", "", WS_CHILD | style, 0, 0, 10, 10, parent);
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

  // The recorded calls of these names ("DestroyWindowOf", ...), in order.
  Calls CallsNamed(const std::set<std::string>& names) const {
    Calls found;
    for (const std::string& call : host.calls) {
      if (names.count(call.substr(0, call.find('(')))) found.push_back(call);
    }
    return found;
  }
};
