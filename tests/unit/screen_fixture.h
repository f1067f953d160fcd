// The screen's unit tests run against the memory device and the memory window
// system, each behind its recording wrapper, and the virtual clock; every test
// starts with the screen system unready. Locks hand out rows longer than the
// surface's, as a real device may, so that the logic must follow the pitch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/recording_device.h"
#include "doubles/recording_windows.h"
#include "runtime/memory/virtual_clock.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/memory/memory_host.h"
#include "window/messages.h"

using Calls = std::vector<std::string>;

// What a host window's own procedure answers; the calls show it as "original".
constexpr intptr_t kOriginalAnswer = 7777;
inline intptr_t OriginalHostProcedure(WindowHandle, uint32_t, uintptr_t, intptr_t) {
  return kOriginalAnswer;
}

// A top-level window of the class "host" (named "hostN" in the calls), as the
// window module would have opened it; its making is left out of the calls.
inline WindowHandle MakeHost(RecordingWindows& windows, int32_t width, int32_t height) {
  WindowClassSpec hostClass{"host", 0, OriginalHostProcedure, -1, true};
  windows.inner->RegisterWindowClass(hostClass);  // false once it is there
  windows.NameProcedure(OriginalHostProcedure, "original");
  const size_t before = windows.calls.size();
  WindowHandle host = windows.CreateWindowOf(0, "host", "", WS_POPUP, 0, 0, width, height, nullptr);
  windows.calls.resize(before);
  return host;
}

// The window calls besides those of the procedures that the system ran meanwhile
// (a destroyed window's last messages, say).
inline Calls CallsBesidesProcedures(const Calls& calls) {
  Calls kept;
  for (const std::string& call : calls) {
    if (call.rfind("CallProcedure(", 0) != 0 && call.rfind("DefaultProcedure(", 0) != 0) {
      kept.push_back(call);
    }
  }
  return kept;
}

class ScreenTest : public testing::Test {
 protected:
  static constexpr uint32_t kStartTime = 1000;

  RecordingDevice device{MemoryGraphicsDevice()};
  RecordingWindows windows{MemoryHostWindows()};
  WindowHandle host = nullptr;

  void SetUp() override {
    ResetMemoryDevice();
    ResetMemoryHostWindows();
    device.rowPadding = 8;
    InstallGraphicsDevice(&device);
    InstallHostWindowSystem(&windows);
    InstallSaverClock(VirtualClock());
    SetVirtualTime(kStartTime);
  }
  void TearDown() override {
    EndScreenSystem();
    ResetMemoryHostWindows();
  }

  WindowHandle MakeHost(int32_t width, int32_t height) {
    return ::MakeHost(windows, width, height);
  }

  // Ready, and a screen of that size open in a new host; the calls so far are dropped.
  void OpenScreen(int32_t width = 8, int32_t height = 4) {
    ASSERT_NE(InitScreenSystem(), 0);
    host = MakeHost(width, height);
    ASSERT_EQ(OpenScreenInWindow(host, 0, 0, width, height, 0, 0, 0, 0), 1);
    device.TakeCalls();
    windows.TakeCalls();
  }

  // The screen's child window: the newest STATIC window still open.
  WindowHandle Child() {
    for (size_t k = windows.made.size(); k-- > 0;) {
      const MadeWindow& w = windows.made[k];
      if (w.className == "STATIC" && IsMemoryWindowOpen(w.window)) return w.window;
    }
    return nullptr;
  }
};
