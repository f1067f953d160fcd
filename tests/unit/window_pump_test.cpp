#include "window_fixture.h"

TEST_F(WindowTest, PollWindowEventReturnsZeroWhenNothingWaits) {
  EXPECT_EQ(PollWindowEvent(), 0);
}

TEST_F(WindowTest, QueuedEventsComeOutOldestFirstBeforeTheNextMessage) {
  WindowHandle window = OpenSaverWindow();
  host.Deliver(window, WM_MOVE);
  host.Deliver(window, WM_CLOSE);
  host.Post(window, WM_PAINT);

  EXPECT_EQ(PollWindowEvent(), EventMoved);
  EXPECT_EQ(PollWindowEvent(), EventCloseRequest);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(PollWindowEvent(), static_cast<int32_t>(WM_PAINT));
}

TEST_F(WindowTest, AMessageIsDispatchedAndItsCodeReturned) {
  WindowHandle window = OpenSaverWindow();
  host.Post(window, WM_PAINT);

  EXPECT_EQ(PollWindowEvent(), 15);
  EXPECT_EQ(host.CallsStartingWith("TranslateAndDispatch"),
            Calls{"TranslateAndDispatch w1 WM_PAINT"});
}

TEST_F(WindowTest, ANullMessageEndsTheDrainAlthoughMoreArePending) {
  WindowHandle window = OpenSaverWindow();
  host.Post(window, WM_PAINT);
  host.Post(nullptr, WM_NULL);
  host.Post(window, WM_PAINT);

  EXPECT_EQ(Drain(), Codes{15});
  EXPECT_EQ(Drain(), Codes{15});
}

TEST_F(WindowTest, ACloseRequestLeavesTheWindowOpenAndComesOutAsAnEvent) {
  WindowHandle window = OpenSaverWindow();
  host.Post(window, WM_CLOSE);

  EXPECT_EQ(Drain(), (Codes{static_cast<int32_t>(WM_CLOSE), EventCloseRequest}));
  EXPECT_NE(host.Find(window), nullptr);
  EXPECT_TRUE(host.CallsStartingWith("DestroyWindowOf").empty());
  EXPECT_TRUE(host.CallsStartingWith("DefaultProcedure").empty());
}

TEST_F(WindowTest, TabAndShiftTabAreConsumedByTheActiveWindowsAcceleratorsAndReturnKeyDown) {
  for (bool shift : {false, true}) {
    WindowHandle window = OpenSaverWindow();
    host.active = window;
    host.shiftHeld = shift;
    host.Post(window, WM_KEYDOWN, VK_TAB);

    EXPECT_EQ(PollWindowEvent(), 256);

    EXPECT_TRUE(host.CallsStartingWith("TranslateAndDispatch").empty()) << shift;
    EXPECT_EQ(host.CallsStartingWith("TranslateAcceleratorFor"),
              Calls{"TranslateAcceleratorFor w" + std::to_string(shift ? 2 : 1) + " WM_KEYDOWN"});
    // No child takes the focus: nothing visible happens.
    EXPECT_TRUE(host.CallsStartingWith("SetFocusWindow").empty());
    EXPECT_EQ(PollWindowEvent(), 0);
    host.TakeCalls();
  }
}

TEST_F(WindowTest, OtherKeysPassTheAcceleratorsAndAreDispatched) {
  WindowHandle window = OpenSaverWindow();
  host.active = window;
  host.Post(window, WM_KEYDOWN, 0x41);

  EXPECT_EQ(PollWindowEvent(), 256);
  EXPECT_EQ(host.CallsStartingWith("TranslateAndDispatch"),
            Calls{"TranslateAndDispatch w1 WM_KEYDOWN"});
}

TEST_F(WindowTest, AcceleratorsApplyOnlyWhenTheActiveWindowIsALibraryWindowOfThisProcess) {
  WindowHandle window = OpenSaverWindow();
  WindowHandle stranger = host.MakeWindow("other", nullptr, WS_POPUP);
  struct Case {
    WindowHandle active;
    bool foreign;
  };
  for (Case c : {Case{nullptr, false}, Case{stranger, false}, Case{window, true}}) {
    host.active = c.active;
    host.Find(window)->foreign = c.foreign;
    host.Post(window, WM_KEYDOWN, VK_TAB);

    EXPECT_EQ(PollWindowEvent(), 256);

    EXPECT_TRUE(host.CallsStartingWith("TranslateAcceleratorFor").empty());
    EXPECT_EQ(host.CallsStartingWith("TranslateAndDispatch").size(), 1u);
    host.TakeCalls();
  }
}

TEST_F(WindowTest, TheNextTabStopCommandMovesTheFocusToAnEnabledVisibleTabStopChild) {
  WindowHandle window = OpenSaverWindow();
  host.MakeWindow("STATIC", window, WS_CHILD | WS_VISIBLE);
  host.MakeWindow("BUTTON", window, WS_CHILD | WS_TABSTOP);  // hidden
  WindowHandle button = host.MakeWindow("BUTTON", window, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  host.active = window;
  host.Post(window, WM_KEYDOWN, VK_TAB);

  PollWindowEvent();

  EXPECT_EQ(host.focus, button);
}
