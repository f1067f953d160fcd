#include "window/window_library.h"
#include "window_fixture.h"

TEST_F(WindowTest, ARepeatOfTheWaitingTailEventIsDropped) {
  struct Case {
    const char* name;
    WindowEvent second;
    size_t expected;
  };
  const WindowEvent first{15, 0, 0, 0};
  for (Case c :
       {Case{"same event", {15, 0, 0, 0}, 1}, Case{"other code", {5, 0, 0, 0}, 2},
        Case{"other object", {15, 1, 0, 0}, 2}, Case{"other window", {15, 0, 1, 0}, 2},
        Case{"other type", {15, 0, 0, 1}, 2}, Case{"code 65536 and above", {70000, 0, 0, 0}, 2}}) {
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

  EXPECT_EQ(Drain(), Codes{EventRepaint});
}

TEST_F(WindowTest, AnEventEqualToOneAlreadyTakenIsQueuedAgain) {
  WindowHandle window = OpenSaverWindow();
  host.Deliver(window, WM_ERASEBKGND);
  EXPECT_EQ(PollWindowEvent(), EventRepaint);
  host.Deliver(window, WM_ERASEBKGND);

  EXPECT_EQ(PollWindowEvent(), EventRepaint);
}

TEST_F(WindowTest, ClosingAWindowDropsItsWaitingEventsOnly) {
  WindowHandle zero = OpenSaverWindow(0);
  WindowHandle one = OpenSaverWindow(1);
  host.Deliver(zero, WM_MOVE);
  host.Deliver(one, WM_MOVE);
  host.Deliver(zero, WM_CLOSE);
  host.Deliver(one, WM_LBUTTONUP);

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

    EXPECT_EQ(host.Deliver(window, c.message, c.wParam), c.result) << MessageName(c.message);

    EXPECT_EQ(Drain(), c.events) << MessageName(c.message);
    EXPECT_TRUE(host.CallsStartingWith("DefaultProcedure w1 " + MessageName(c.message)).empty());
  }
}

TEST_F(WindowTest, SizeChangesFollowTheMinimizedOrMaximizedFlag) {
  struct Step {
    uintptr_t kind;
    Codes events;
  };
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
  host.Find(window)->properties.clear();

  EXPECT_EQ(host.Deliver(window, WM_SIZE, SIZE_RESTORED), 1);
  EXPECT_EQ(PollWindowEvent(), 0);
}

TEST_F(WindowTest, AChildWindowRaisesEventsUnderItsAncestorsNumber) {
  WindowHandle window = OpenSaverWindow(2);
  WindowHandle child = host.MakeWindow("child", window, WS_CHILD | WS_VISIBLE);
  WindowHandle zero = OpenSaverWindow(0);
  host.Find(child)->procedure = host.Find(window)->procedure;
  host.Deliver(zero, WM_LBUTTONUP);
  host.Deliver(child, WM_LBUTTONUP);

  CloseHostWindow(2);

  EXPECT_EQ(Drain(), Codes{EventLeftClick});
}

TEST_F(WindowTest, AnEraseIsQueuedAndStillGetsDefaultHandling) {
  WindowHandle window = OpenSaverWindow();

  host.Deliver(window, WM_ERASEBKGND);

  EXPECT_EQ(host.TakeCalls(), Calls{"DefaultProcedure w1 WM_ERASEBKGND 0"});
  EXPECT_EQ(Drain(), Codes{EventRepaint});
}

TEST_F(WindowTest, DeactivationRemembersTheFocusAndHidesFocusCuesAndActivationRestoresIt) {
  WindowHandle window = OpenSaverWindow();
  WindowHandle child = host.MakeWindow("EDIT", window, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  host.focus = child;

  host.Deliver(window, WM_ACTIVATE, WA_INACTIVE);
  host.focus = nullptr;
  host.Deliver(window, WM_ACTIVATE, WA_ACTIVE);

  EXPECT_EQ(
      host.TakeCalls(),
      (Calls{"SetProperty w1 vennark_focus=" + std::to_string(reinterpret_cast<intptr_t>(child)),
             "SendMessageTo w1 WM_QUERYUISTATE 0x0", "DefaultProcedure w1 WM_QUERYUISTATE 0",
             "SendMessageTo w1 WM_UPDATEUISTATE 0x30001",
             "DefaultProcedure w1 WM_UPDATEUISTATE 196609", "SetFocusWindow w2"}));
  EXPECT_EQ(host.focus, child);
}

TEST_F(WindowTest, FocusCuesAlreadyHiddenAreNotHiddenAgain) {
  WindowHandle window = OpenSaverWindow();
  host.uiState = UISF_HIDEFOCUS | UISF_HIDEACCEL;

  host.Deliver(window, WM_ACTIVATE, WA_INACTIVE);

  EXPECT_TRUE(host.CallsStartingWith("SendMessageTo w1 WM_UPDATEUISTATE").empty());
}

TEST_F(WindowTest, NcDestroyRemovesTheFocusProperty) {
  WindowHandle window = OpenSaverWindow();
  host.Deliver(window, WM_ACTIVATE, WA_INACTIVE);

  host.Deliver(window, WM_NCDESTROY);

  EXPECT_EQ(host.Find(window)->properties.count("vennark_focus"), 0u);
}

TEST_F(WindowTest, SysColorChangeReachesEveryChild) {
  WindowHandle window = OpenSaverWindow();
  host.MakeWindow("STATIC", window, WS_CHILD | WS_VISIBLE);
  host.MakeWindow("STATIC", window, WS_CHILD);

  host.Deliver(window, WM_SYSCOLORCHANGE);

  EXPECT_EQ(host.TakeCalls(), (Calls{"SendMessageTo w2 WM_SYSCOLORCHANGE 0x0",
                                     "SendMessageTo w3 WM_SYSCOLORCHANGE 0x0",
                                     "DefaultProcedure w1 WM_SYSCOLORCHANGE 0"}));
}
