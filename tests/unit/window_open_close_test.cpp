#include "window_fixture.h"

TEST_F(WindowTest, OpenHostWindowMakesABorderlessPopupOfTheGivenSizeShownWithTabAccelerators) {
  WindowHandle window = OpenHostWindow(0, 0, 0, 640, 480, "", 0x80000000u);

  ASSERT_NE(window, nullptr);
  EXPECT_EQ(host.TakeCalls(),
            (Calls{"RegisterWindowClass WindowClass_0 style=8 background=16 icon=1 arrow=1 "
                   "extended=0",
                   "AdjustWindowRectangle 0,0,640,480 style=0x80000000 ex=0x0",
                   "CreateWindowOf ex=0x0 WindowClass_0 \"\" style=0x80000000 0,0 640x480 "
                   "parent=null",
                   "SetProperty w1 vennark_number=1", "ShowWindowOf w1 1",
                   "CreateAccelerators {3,9,64001} {7,9,64002}"}));
}

TEST_F(WindowTest, AWindowNumberGoesIntoItsClassNameAndItsPropertyHoldsTheNumberPlusOne) {
  OpenHostWindow(7, 10, 20, 30, 40, nullptr, 0x80000000u);

  Calls calls = host.TakeCalls();
  EXPECT_EQ(calls[0].rfind("RegisterWindowClass WindowClass_7 ", 0), 0u);
  EXPECT_EQ(calls[2],
            "CreateWindowOf ex=0x0 WindowClass_7 \"\" style=0x80000000 10,20 30x40 "
            "parent=null");
  EXPECT_EQ(calls[3], "SetProperty w1 vennark_number=8");
}

TEST_F(WindowTest, FailedCreationUnregistersTheClassAndLeavesTheNumberFree) {
  host.creationFails = true;

  EXPECT_EQ(OpenHostWindow(0, 0, 0, 640, 480, "", 0x80000000u), nullptr);

  EXPECT_EQ(host.CallsStartingWith("UnregisterWindowClass"),
            Calls{"UnregisterWindowClass WindowClass_0"});
  EXPECT_TRUE(host.classes.empty());
  EXPECT_EQ(SetWindowTopmost(0, 1), 0);
}

TEST_F(WindowTest, CloseHostWindowDestroysTheWindowAndUnregistersItsClass) {
  OpenSaverWindow();

  CloseHostWindow(0);

  EXPECT_EQ(host.TakeCalls(),
            (Calls{"RemoveProperty w1 vennark_number", "DestroyWindowOf w1",
                   "UnregisterWindowClass WindowClass_0", "DestroyAccelerators a1"}));
  EXPECT_TRUE(host.classes.empty());
}

TEST_F(WindowTest, ClosingAWindowWithAnOwnerActivatesTheOwnerFirst) {
  WindowHandle owner = host.MakeWindow("other", nullptr, WS_POPUP);
  WindowHandle window = OpenSaverWindow();
  host.Find(window)->parent = owner;

  CloseHostWindow(0);

  EXPECT_EQ(host.TakeCalls().front(), "SetActiveWindowOf w1");
}

TEST_F(WindowTest, OperationsOnAFreeNumberDoNothing) {
  for (ObjectNumber number : {0, 5, 200, -1}) {
    EXPECT_EQ(SetWindowTopmost(number, 1), 0) << number;
    CloseHostWindow(number);
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(WindowTest, ANegativeNumberOpensNothing) {
  EXPECT_EQ(OpenHostWindow(-1, 0, 0, 640, 480, "", 0x80000000u), nullptr);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(WindowTest, SetWindowTopmostPutsTheWindowAboveOrBackWithoutMovingOrSizing) {
  OpenSaverWindow();

  EXPECT_EQ(SetWindowTopmost(0, 1), 1);
  EXPECT_EQ(SetWindowTopmost(0, 0), 1);

  EXPECT_EQ(host.TakeCalls(), (Calls{"SetWindowPosition w1 after=-1 0,0 0x0 flags=3",
                                     "SetWindowPosition w1 after=-2 0,0 0x0 flags=3"}));
}

TEST_F(WindowTest, OpeningANumberInUseClosesTheOldWindowFirst) {
  WindowHandle first = OpenSaverWindow();

  WindowHandle second = OpenHostWindow(0, 0, 0, 320, 200, "", 0x80000000u);

  Calls calls = host.TakeCalls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 5),
            (Calls{"RemoveProperty w1 vennark_number", "DestroyWindowOf w1",
                   "UnregisterWindowClass WindowClass_0", "DestroyAccelerators a1",
                   "RegisterWindowClass WindowClass_0 style=8 background=16 icon=1 arrow=1 "
                   "extended=0"}));
  EXPECT_EQ(host.Find(first), nullptr);
  EXPECT_NE(host.Find(second), nullptr);
}

TEST_F(WindowTest, TheTableGrowsPastSixteenNumbersAndKeepsTheWindowsItHolds) {
  WindowHandle low = OpenSaverWindow(3);
  WindowHandle high = OpenSaverWindow(40);
  ASSERT_NE(high, nullptr);

  EXPECT_EQ(SetWindowTopmost(3, 1), 1);
  EXPECT_EQ(SetWindowTopmost(40, 1), 1);
  EXPECT_EQ(host.TakeCalls(), (Calls{"SetWindowPosition w1 after=-1 0,0 0x0 flags=3",
                                     "SetWindowPosition w2 after=-1 0,0 0x0 flags=3"}));
  EXPECT_TRUE(host.classes.count("WindowClass_40"));
  (void)low;
}

TEST_F(WindowTest, EndWindowLibraryClosesEveryWindowStillOpen) {
  OpenSaverWindow(0);
  OpenSaverWindow(20);

  EndWindowLibrary();

  EXPECT_EQ(host.CallsStartingWith("DestroyWindowOf"),
            (Calls{"DestroyWindowOf w1", "DestroyWindowOf w2"}));
  EXPECT_TRUE(host.classes.empty());
  InitWindowLibrary();
}
