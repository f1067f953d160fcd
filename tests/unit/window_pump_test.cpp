/*
 * Checks PollWindowEvent, the call the saver's per-frame drain repeats until it returns 0. Events
 * the library's window procedure queued, such as moves and close requests, come out before any new
 * message is peeked. Otherwise one message is taken, passed through the active window's
 * accelerators or translated and dispatched, and its code returned; 0 means nothing waited or a
 * null message arrived. The Tab accelerator's command moves the focus among a window's children.
 */
#include "window_fixture.h"

TEST_F(WindowTest, PollWindowEventReturnsZeroWhenNothingWaits) {
  EXPECT_EQ(PollWindowEvent(), 0);
}

TEST_F(WindowTest, QueuedEventsComeOutOldestFirstBeforeTheNextMessage) {
  WindowHandle window = OpenSaverWindow();
  // Delivered straight to the window rather than posted, these leave only the library's two queued
  // events.
  host.Deliver(window, WM_MOVE);
  host.Deliver(window, WM_CLOSE);
  PostMemoryMessage(window, WM_PAINT, 0, 0);

  EXPECT_EQ(PollWindowEvent(), EventMoved);
  EXPECT_EQ(PollWindowEvent(), EventCloseRequest);
  // While queued events remain, the message queue is not even peeked.
  EXPECT_TRUE(host.CallsStartingWith("PeekNextMessage").empty());
  EXPECT_EQ(PollWindowEvent(), static_cast<int32_t>(WM_PAINT));
}

TEST_F(WindowTest, AMessageIsDispatchedAndItsCodeReturned) {
  WindowHandle window = OpenSaverWindow();
  PostMemoryMessage(window, WM_PAINT, 0, 0);

  // 15 is WM_PAINT's code: a dispatched message returns its own message code.
  EXPECT_EQ(PollWindowEvent(), 15);
  EXPECT_EQ(host.CallsStartingWith("TranslateAndDispatch"),
            Calls{"TranslateAndDispatch(WindowClass_01,15)"});
}

TEST_F(WindowTest, ANullMessageEndsTheDrainAlthoughMoreArePending) {
  WindowHandle window = OpenSaverWindow();
  PostMemoryMessage(window, WM_PAINT, 0, 0);
  // WM_NULL has code 0, which the drain takes as the end of the frame.
  PostMemoryMessage(nullptr, WM_NULL, 0, 0);
  PostMemoryMessage(window, WM_PAINT, 0, 0);

  EXPECT_EQ(Drain(), Codes{15});
  // The paint posted after the null message is left for the next frame.
  EXPECT_EQ(Drain(), Codes{15});
}

TEST_F(WindowTest, ACloseRequestLeavesTheWindowOpenAndComesOutAsAnEvent) {
  WindowHandle window = OpenSaverWindow();
  PostMemoryMessage(window, WM_CLOSE, 0, 0);

  // The dispatched WM_CLOSE's code comes first, then the close-request event its handling queued.
  EXPECT_EQ(Drain(), (Codes{static_cast<int32_t>(WM_CLOSE), EventCloseRequest}));
  EXPECT_TRUE(IsMemoryWindowOpen(window));
  EXPECT_TRUE(host.CallsStartingWith("DestroyWindowOf").empty());
  // No default handling reached the window, and it stays open.
  EXPECT_TRUE(host.CallsStartingWith("DefaultProcedure").empty());
}

TEST_F(WindowTest, TabAndShiftTabAreConsumedByTheActiveWindowsAcceleratorsAndReturnKeyDown) {
  for (bool shift : {false, true}) {
    // Reopening number 0 closes the previous pass's window, so each pass starts with a fresh
    // active window.
    WindowHandle window = OpenSaverWindow();
    ASSERT_EQ(host.inner->GetActiveWindowOf(), window);
    // With Shift held, the same key must still hit an accelerator.
    SetMemoryKeyModifiers(shift ? FSHIFT : 0);
    PostMemoryMessage(window, WM_KEYDOWN, VK_TAB, 0);

    // WM_KEYDOWN's code is returned although the accelerator consumed the message.
    EXPECT_EQ(PollWindowEvent(), 256);

    EXPECT_TRUE(host.CallsStartingWith("TranslateAndDispatch").empty()) << shift;
    EXPECT_EQ(host.CallsStartingWith("TranslateAcceleratorFor"),
              Calls{"TranslateAcceleratorFor(" + host.NameOf(window) + ",256)"});
    // The command reached the window, and no child takes the focus: nothing visible happens.
    EXPECT_EQ(host.CallsStartingWith("ListChildWindows"),
              Calls{"ListChildWindows(" + host.NameOf(window) + ")"});
    EXPECT_TRUE(host.CallsStartingWith("SetFocusWindow").empty());
    EXPECT_EQ(PollWindowEvent(), 0);
    // Clears the calls so the next pass checks only its own.
    host.TakeCalls();
  }
}

TEST_F(WindowTest, OtherKeysPassTheAcceleratorsAndAreDispatched) {
  OpenSaverWindow();
  PostMemoryMessage(host.inner->GetActiveWindowOf(), WM_KEYDOWN, 0x41, 0);

  EXPECT_EQ(PollWindowEvent(), 256);
  EXPECT_EQ(host.CallsStartingWith("TranslateAndDispatch"),
            Calls{"TranslateAndDispatch(WindowClass_01,256)"});
}

TEST_F(WindowTest, AcceleratorsApplyOnlyWhenTheActiveWindowIsALibraryWindowOfThisProcess) {
  WindowHandle window = OpenSaverWindow();
  WindowHandle stranger = host.CreateWindowOf(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr);
  struct Case {
    WindowHandle active;
    bool foreign;
  };
  // No active window; an active window the library did not make; and the library's own window
  // reported by the recorder as another process's. The foreign mark stays for the rest of the
  // loop, but only the last case needs it.
  for (Case c : {Case{nullptr, false}, Case{stranger, false}, Case{window, true}}) {
    host.Fail("GetActiveWindowOf", reinterpret_cast<intptr_t>(c.active));
    if (c.foreign) host.foreignWindows.insert(window);
    PostMemoryMessage(window, WM_KEYDOWN, VK_TAB, 0);

    EXPECT_EQ(PollWindowEvent(), 256);

    EXPECT_TRUE(host.CallsStartingWith("TranslateAcceleratorFor").empty());
    // In every case the key goes the ordinary way, through exactly one translate-and-dispatch.
    EXPECT_EQ(host.CallsStartingWith("TranslateAndDispatch").size(), 1u);
    host.TakeCalls();
  }
}

TEST_F(WindowTest, TheNextTabStopCommandMovesTheFocusToAnEnabledVisibleTabStopChild) {
  WindowHandle window = OpenSaverWindow();
  // Only the last child is visible, enabled and a tab stop; each of the others misses one of
  // those.
  MakeChild(window, WS_VISIBLE);
  MakeChild(window, WS_TABSTOP);                             // hidden
  MakeChild(window, WS_VISIBLE | WS_TABSTOP | WS_DISABLED);  // disabled
  WindowHandle tabStop = MakeChild(window, WS_VISIBLE | WS_TABSTOP);
  PostMemoryMessage(window, WM_KEYDOWN, VK_TAB, 0);

  // The returned code is not checked, only where the focus ends up.
  PollWindowEvent();

  EXPECT_EQ(host.inner->GetFocusWindow(), tabStop);
}
