/*
 * Checks how the window library turns host messages into queued events: messages reaching a saver
 * window's procedure are queued as codes under that window's number and read one at a time with
 * PollWindowEvent or all at once through the fixture's Drain. A repeat of the event waiting at the
 * tail is dropped, closing a window removes its waiting events, and WM_SIZE is reported against a
 * remembered minimized or maximized state. Deactivation and activation save and restore the
 * keyboard focus through a window property and hide focus cues, while the host records every call
 * so their order can be checked.
 */
#include "window/window_library.h"
#include "window_fixture.h"

TEST_F(WindowTest, ARepeatOfTheWaitingTailEventIsDropped) {
  struct Case {
    const char* name;
    WindowEvent second;
    size_t expected;
  };
  // The case names tell the four fields apart as code, object, window and type; only an exact
  // repeat of the tail is dropped.
  const WindowEvent first{15, 0, 0, 0};
  for (Case c :
       {Case{"same event", {15, 0, 0, 0}, 1}, Case{"other code", {5, 0, 0, 0}, 2},
        Case{"other object", {15, 1, 0, 0}, 2}, Case{"other window", {15, 0, 1, 0}, 2},
        Case{"other type", {15, 0, 0, 1}, 2}, Case{"code 65536 and above", {70000, 0, 0, 0}, 2}}) {
    // In the 70000 case both events carry that code, so two identical events with a code of 65536
    // or more are both kept.
    WindowEvent firstOfCase = c.second.code == 70000 ? c.second : first;
    QueueWindowEvent(firstOfCase);
    QueueWindowEvent(c.second);

    EXPECT_EQ(Drain().size(), c.expected) << c.name;
  }
}

TEST_F(WindowTest, TwoErasesBeforeThePumpRunsComeOutOnce) {
  WindowHandle window = OpenSaverWindow();
  host.Deliver(window, WM_ERASEBKGND);
  host.Deliver(window, WM_ERASEBKGND);

  // The second erase matches the waiting tail, so only one repaint is queued.
  EXPECT_EQ(Drain(), Codes{EventRepaint});
}

TEST_F(WindowTest, AnEventEqualToOneAlreadyTakenIsQueuedAgain) {
  WindowHandle window = OpenSaverWindow();
  host.Deliver(window, WM_ERASEBKGND);
  EXPECT_EQ(PollWindowEvent(), EventRepaint);
  host.Deliver(window, WM_ERASEBKGND);

  // Comparison is with the waiting tail only; once the first repaint is taken, an equal event is
  // queued again.
  EXPECT_EQ(PollWindowEvent(), EventRepaint);
}

TEST_F(WindowTest, ClosingAWindowDropsItsWaitingEventsOnly) {
  WindowHandle zero = OpenSaverWindow(0);
  WindowHandle one = OpenSaverWindow(1);
  host.Deliver(zero, WM_MOVE);
  host.Deliver(one, WM_MOVE);
  host.Deliver(zero, WM_CLOSE);
  host.Deliver(one, WM_LBUTTONUP);

  // Closing number 0 drops its move and close events but keeps number 1's, in order.
  CloseHostWindow(0);

  EXPECT_EQ(Drain(), (Codes{EventMoved, EventLeftClick}));
}

TEST_F(WindowTest, MessagesBecomeEventsWithTheResultsGivenToTheSystem) {
  struct Case {
    uint32_t message;
    uintptr_t wParam;
    intptr_t result;
    Codes events;
  };
  for (Case c :
       {Case{WM_MOVE, 0, 0, {EventMoved}}, Case{WM_CLOSE, 0, 0, {EventCloseRequest}},
        Case{WM_LBUTTONUP, 0, 0, {EventLeftClick}},
        Case{WM_LBUTTONDBLCLK, 0, 0, {EventLeftDoubleClick}},
        Case{WM_RBUTTONUP, 0, 0, {EventRightClick}}, Case{WM_SIZE, SIZE_RESTORED, 0, {EventSized}},
        Case{WM_SIZE, 4 /* SIZE_MAXSHOW */, 0, {EventSized}}, Case{WM_GETMINMAXINFO, 0, 0, {}},
        Case{WM_ACTIVATE, 1, 1, {EventActivated}},
        Case{WM_ACTIVATE, 2 /* WA_CLICKACTIVE */, 1, {EventActivated}},
        Case{WM_ACTIVATE, 0, 1, {EventDeactivated}}, Case{WM_NCDESTROY, 0, 1, {}}}) {
    WindowHandle window = OpenSaverWindow();

    // Each message is answered by the library alone: activation and WM_NCDESTROY give 1, the
    // others 0, and none reaches DefaultProcedure; WM_GETMINMAXINFO and WM_NCDESTROY queue
    // nothing.
    EXPECT_EQ(host.Deliver(window, c.message, c.wParam), c.result) << c.message;

    EXPECT_EQ(Drain(), c.events) << c.message;
    EXPECT_TRUE(host.CallsStartingWith("DefaultProcedure(" + host.NameOf(window) + "," +
                                       std::to_string(c.message) + ")")
                    .empty());
  }
}

TEST_F(WindowTest, SizeChangesFollowTheMinimizedOrMaximizedFlag) {
  struct Step {
    uintptr_t kind;
    Codes events;
  };
  // Leaving the minimized or maximized state adds EventRestored, every maximize adds
  // EventMaximized even when already maximized, and minimizing reports no EventSized.
  const std::vector<Step> steps = {
      {SIZE_RESTORED, {EventSized}},
      {SIZE_MINIMIZED, {EventMinimized}},
      {SIZE_RESTORED, {EventRestored, EventSized}},
      {SIZE_MAXIMIZED, {EventMaximized, EventSized}},
      {SIZE_MAXIMIZED, {EventMaximized, EventSized}},
      {SIZE_RESTORED, {EventRestored, EventSized}},
      {SIZE_RESTORED, {EventSized}},
  };
  WindowHandle window = OpenSaverWindow();
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(host.Deliver(window, WM_SIZE, steps[i].kind), 0);
    EXPECT_EQ(Drain(), steps[i].events) << "step " << i;
  }
}

TEST_F(WindowTest, ASizeChangeOfAWindowWithoutItsOwnNumberQueuesNothing) {
  WindowHandle window = OpenSaverWindow();
  host.inner->RemoveProperty(window, "vennark_number");

  // Without vennark_number the library has no number to queue under, so it answers 1 and queues
  // nothing.
  EXPECT_EQ(host.Deliver(window, WM_SIZE, SIZE_RESTORED), 1);
  EXPECT_EQ(PollWindowEvent(), 0);
}

TEST_F(WindowTest, AChildWindowRaisesEventsUnderItsAncestorsNumber) {
  WindowHandle window = OpenSaverWindow(2);
  WindowHandle child = MakeChild(window, WS_VISIBLE);
  WindowHandle zero = OpenSaverWindow(0);
  // Given the library procedure, the child's click is raised under its parent's number 2; closing
  // 2 drops it and leaves window 0's click.
  host.inner->ReplaceProcedure(child, LibraryWindowProcedure);
  host.Deliver(zero, WM_LBUTTONUP);
  host.Deliver(child, WM_LBUTTONUP);

  CloseHostWindow(2);

  EXPECT_EQ(Drain(), Codes{EventLeftClick});
}

TEST_F(WindowTest, AnEraseIsQueuedAndStillGetsDefaultHandling) {
  WindowHandle window = OpenSaverWindow();

  host.Deliver(window, WM_ERASEBKGND);

  // The erase reads the window's number, queues EventRepaint and still passes the message to
  // DefaultProcedure.
  EXPECT_EQ(host.TakeCalls(), (Calls{"GetProperty(WindowClass_01,vennark_number)",
                                     "DefaultProcedure(WindowClass_01,20)"}));
  EXPECT_EQ(Drain(), Codes{EventRepaint});
}

TEST_F(WindowTest, DeactivationRemembersTheFocusAndHidesFocusCuesAndActivationRestoresIt) {
  WindowHandle window = OpenSaverWindow();
  WindowHandle child = MakeChild(window, WS_VISIBLE | WS_TABSTOP);
  host.inner->SetFocusWindow(child);
  host.TakeCalls();

  host.Deliver(window, WM_ACTIVATE, WA_INACTIVE);
  host.inner->SetFocusWindow(nullptr);
  host.Deliver(window, WM_ACTIVATE, WA_ACTIVE);

  // Deactivation stores the focused child in vennark_focus and sends two messages for the focus
  // cues; activation with no focus sets it back to the stored child, and the cues stay hidden
  // afterwards.
  EXPECT_EQ(CallsNamed({"SetProperty", "SendMessageTo", "DefaultProcedure", "SetFocusWindow"}),
            (Calls{"SetProperty(WindowClass_01,vennark_focus," +
                       std::to_string(reinterpret_cast<intptr_t>(child)) + ")",
                   "SendMessageTo(WindowClass_01,297,0)", "DefaultProcedure(WindowClass_01,297)",
                   "SendMessageTo(WindowClass_01,296,196609)",
                   "DefaultProcedure(WindowClass_01,296)", "SetFocusWindow(STATIC2)"}));
  EXPECT_EQ(host.inner->GetFocusWindow(), child);
  EXPECT_EQ(host.Deliver(window, WM_QUERYUISTATE), UISF_HIDEFOCUS | UISF_HIDEACCEL);
}

TEST_F(WindowTest, FocusCuesAlreadyHiddenAreNotHiddenAgain) {
  WindowHandle window = OpenSaverWindow();
  host.Deliver(window, WM_UPDATEUISTATE, ((UISF_HIDEFOCUS | UISF_HIDEACCEL) << 16) | UIS_SET);
  host.TakeCalls();

  host.Deliver(window, WM_ACTIVATE, WA_INACTIVE);

  // With the cues already hidden, deactivation sends only the first of its two messages.
  EXPECT_EQ(host.CallsStartingWith("SendMessageTo"), Calls{"SendMessageTo(WindowClass_01,297,0)"});
}

TEST_F(WindowTest, NcDestroyRemovesTheFocusProperty) {
  WindowHandle window = OpenSaverWindow();
  WindowHandle child = MakeChild(window, WS_VISIBLE | WS_TABSTOP);
  host.inner->SetFocusWindow(child);
  host.Deliver(window, WM_ACTIVATE, WA_INACTIVE);
  ASSERT_EQ(host.inner->GetProperty(window, "vennark_focus"), reinterpret_cast<intptr_t>(child));

  host.Deliver(window, WM_NCDESTROY);

  // WM_NCDESTROY removes vennark_focus, so the remembered focus does not outlive the window.
  EXPECT_EQ(host.inner->GetProperty(window, "vennark_focus"), 0);
  EXPECT_EQ(host.CallsStartingWith("RemoveProperty"),
            Calls{"RemoveProperty(WindowClass_01,vennark_focus)"});
}

TEST_F(WindowTest, SysColorChangeReachesEveryChild) {
  WindowHandle window = OpenSaverWindow();
  MakeChild(window, WS_VISIBLE);
  MakeChild(window, 0);
  host.TakeCalls();

  host.Deliver(window, WM_SYSCOLORCHANGE);

  // Every child gets the message, visible or not, before the window itself passes it to
  // DefaultProcedure.
  EXPECT_EQ(CallsNamed({"SendMessageTo", "DefaultProcedure"}),
            (Calls{"SendMessageTo(STATIC2,21,0)", "DefaultProcedure(STATIC2,21)",
                   "SendMessageTo(STATIC3,21,0)", "DefaultProcedure(STATIC3,21)",
                   "DefaultProcedure(WindowClass_01,21)"}));
}
