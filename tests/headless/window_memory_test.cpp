// The window library through the in-memory window system: what only scripts can
// do. What every window system does is in the window-system suite.
#include <gtest/gtest.h>

#include <vector>

#include "saver/memory/headless_bindings.h"
#include "window/memory/memory_host.h"
#include "window/messages.h"
#include "window/window.h"

namespace {
// Command ids (low 16 bits) and a 0 for each WM_KEYDOWN that reaches the window's procedure;
// global because the procedure is a plain function.
std::vector<uintptr_t> commands;
WindowProcedure libraryProcedure = nullptr;

intptr_t CommandRecorder(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_COMMAND) commands.push_back(wParam & 0xFFFFu);
  if (message == WM_KEYDOWN) commands.push_back(0);
  // Every message is passed on, so the library behaves as if the recorder were not there.
  return HostWindows().CallProcedure(libraryProcedure, window, message, wParam, lParam);
}

class MemoryWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallHeadlessBindings(800, 600, 0);
    InitWindowLibrary();
  }
  void TearDown() override {
    EndWindowLibrary();
    ResetMemoryHostWindows();
  }

  WindowHandle OpenSaverWindow() {
    int32_t w = HostWindows().PrimaryDisplayWidth(), h = HostWindows().PrimaryDisplayHeight();
    WindowHandle window = OpenHostWindow(0, 0, 0, w, h, "", 0x80000000u);
    SetWindowTopmost(0, 1);
    return window;
  }

  std::vector<int32_t> Drain() {
    std::vector<int32_t> codes;
    // Polls until 0, capped at 100 codes so a source that never empties cannot hang the test.
    for (int32_t code = PollWindowEvent(); code != 0 && codes.size() < 100;
         code = PollWindowEvent()) {
      codes.push_back(code);
    }
    return codes;
  }
};
}  // namespace

TEST_F(MemoryWindowTest, TheFirstFrameSeesSizeMoveActivationAndRepaint) {
  OpenSaverWindow();

  // The first poll sees size, move, activation, a raw WM_PAINT and then the repaint event, in that
  // order; a second poll sees nothing.
  EXPECT_EQ(Drain(), (std::vector<int32_t>{EventSized, EventMoved, EventActivated,
                                           static_cast<int32_t>(WM_PAINT), EventRepaint}));
  EXPECT_EQ(Drain(), std::vector<int32_t>{});
}

TEST_F(MemoryWindowTest, ScriptedTabIsTakenByTheAcceleratorsAsTheirCommand) {
  WindowHandle window = OpenSaverWindow();
  Drain();
  libraryProcedure = HostWindows().ReplaceProcedure(window, CommandRecorder);
  commands.clear();

  PostMemoryMessage(window, WM_KEYDOWN, VK_TAB, 1);
  // The key still shows in the poll, but commands gets no 0: the procedure receives the command,
  // not the key.
  EXPECT_EQ(Drain(), std::vector<int32_t>{static_cast<int32_t>(WM_KEYDOWN)});
  // Set between the presses, so only the second Tab is Shift+Tab, giving the second command id.
  SetMemoryKeyModifiers(FSHIFT);
  PostMemoryMessage(window, WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(Drain(), std::vector<int32_t>{static_cast<int32_t>(WM_KEYDOWN)});

  EXPECT_EQ(commands, (std::vector<uintptr_t>{64001, 64002}));
}

TEST_F(MemoryWindowTest, ClosingTheWindowRemovesItAndItsClass) {
  WindowHandle window = OpenSaverWindow();

  // Closing window 0 takes its window and its class WindowClass_0, and leaves no events queued.
  CloseHostWindow(0);

  EXPECT_FALSE(IsMemoryWindowOpen(window));
  EXPECT_FALSE(IsMemoryClassRegistered("WindowClass_0"));
  EXPECT_EQ(Drain(), std::vector<int32_t>{});
}

TEST_F(MemoryWindowTest, ThePointerHidesUntilShownAsOftenAsHidden) {
  HostWindows().ShowMousePointer(false);
  EXPECT_FALSE(IsMemoryPointerShown());
  HostWindows().ShowMousePointer(true);
  EXPECT_TRUE(IsMemoryPointerShown());
}
