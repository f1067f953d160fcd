/*
 * Checks opening and closing the library's numbered host windows through the recording wrapper.
 * Each test drives OpenHostWindow, CloseHostWindow, SetWindowTopmost or EndWindowLibrary, compares
 * the recorded host calls (filtered by name) with an expected sequence, then asks the in-memory
 * system for the resulting window state. In the expected strings the recorder names a window by
 * its class followed by how many windows it has made so far, so WindowClass_01 is number 0's
 * window made first and WindowClass_402 is number 40's window made second. SetWindowTopmost and
 * CloseHostWindow on a free number make no host call.
 */
#include "window_fixture.h"

TEST_F(WindowTest, OpenHostWindowMakesABorderlessPopupOfTheGivenSizeShownWithTabAccelerators) {
  WindowHandle window = OpenHostWindow(0, 0, 0, 640, 480, "", 0x80000000u);

  ASSERT_NE(window, nullptr);
  // Order matters: the class is registered before the window is made, the number property is set
  // before showing, and the accelerators come last; window number 0 stores 1 in vennark_number.
  EXPECT_EQ(CallsNamed({"RegisterWindowClass", "AdjustWindowRectangle", "CreateWindowOf",
                        "SetProperty", "ShowWindowOf", "CreateAccelerators"}),
            (Calls{"RegisterWindowClass(WindowClass_0,8,16,plain,icon1)",
                   "AdjustWindowRectangle(0,0,640,480,0x80000000,0)",
                   "CreateWindowOf(0,WindowClass_0,\"\",0x80000000,0,0,640,480,null)",
                   "SetProperty(WindowClass_01,vennark_number,1)", "ShowWindowOf(WindowClass_01,1)",
                   "CreateAccelerators({3,9,64001},{7,9,64002})"}));
  EXPECT_TRUE(IsMemoryWindowVisible(window));
  // Showing adds WS_VISIBLE; with that masked off, nothing but WS_POPUP may remain.
  EXPECT_EQ(GetMemoryWindowStyle(window) & ~WS_VISIBLE, WS_POPUP);
  WindowRect rect{};
  ASSERT_TRUE(GetMemoryWindowRect(window, &rect));
  EXPECT_EQ(rect.right - rect.left, 640);
  EXPECT_EQ(rect.bottom - rect.top, 480);
}

TEST_F(WindowTest, AWindowNumberGoesIntoItsClassNameAndItsPropertyHoldsTheNumberPlusOne) {
  // A null title is recorded as an empty string, the same as "".
  WindowHandle window = OpenHostWindow(7, 10, 20, 30, 40, nullptr, 0x80000000u);

  EXPECT_TRUE(IsMemoryClassRegistered("WindowClass_7"));
  EXPECT_EQ(CallsNamed({"CreateWindowOf"}),
            Calls{"CreateWindowOf(0,WindowClass_7,\"\",0x80000000,10,20,30,40,null)"});
  // Read through inner, past the recorder, so the read itself is not recorded; 7 + 1 = 8.
  EXPECT_EQ(host.inner->GetProperty(window, "vennark_number"), 8);
}

TEST_F(WindowTest, FailedCreationUnregistersTheClassAndLeavesTheNumberFree) {
  // Fail makes the recorder answer the named call with the given value, here a null window, as if
  // creation failed.
  host.Fail("CreateWindowOf", 0);

  EXPECT_EQ(OpenHostWindow(0, 0, 0, 640, 480, "", 0x80000000u), nullptr);

  EXPECT_EQ(host.CallsStartingWith("UnregisterWindowClass"),
            Calls{"UnregisterWindowClass(WindowClass_0)"});
  EXPECT_FALSE(IsMemoryClassRegistered("WindowClass_0"));
  // A 0 here shows number 0 was never entered in the table.
  EXPECT_EQ(SetWindowTopmost(0, 1), 0);
}

TEST_F(WindowTest, CloseHostWindowDestroysTheWindowAndUnregistersItsClass) {
  WindowHandle window = OpenSaverWindow();

  CloseHostWindow(0);

  // The number property goes before the window is destroyed, the class only after no window of it
  // remains, and the accelerator table last.
  EXPECT_EQ(
      CallsNamed(
          {"RemoveProperty", "DestroyWindowOf", "UnregisterWindowClass", "DestroyAccelerators"}),
      (Calls{"RemoveProperty(WindowClass_01,vennark_number)", "DestroyWindowOf(WindowClass_01)",
             // the window's own last message, on its way out
             "RemoveProperty(WindowClass_01,vennark_focus)", "UnregisterWindowClass(WindowClass_0)",
             "DestroyAccelerators(a1)"}));
  EXPECT_FALSE(IsMemoryWindowOpen(window));
  EXPECT_FALSE(IsMemoryClassRegistered("WindowClass_0"));
}

TEST_F(WindowTest, ClosingAWindowWithAnOwnerActivatesTheOwnerFirst) {
  // Made first, so the recorder names it STATIC1 and the saver window becomes WindowClass_02.
  WindowHandle owner = host.CreateWindowOf(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr);
  OpenSaverWindow();
  // GetOwnerOf now reports the static window as the saver window's owner.
  host.Fail("GetOwnerOf", reinterpret_cast<intptr_t>(owner));

  CloseHostWindow(0);

  // Activation has to come before destruction; the list fails if the two calls swap.
  EXPECT_EQ(CallsNamed({"SetActiveWindowOf", "DestroyWindowOf"}),
            (Calls{"SetActiveWindowOf(STATIC1)", "DestroyWindowOf(WindowClass_02)"}));
  EXPECT_EQ(host.inner->GetActiveWindowOf(), owner);
}

TEST_F(WindowTest, OperationsOnAFreeNumberDoNothing) {
  // A number below the table's size, numbers past it and a negative one.
  for (ObjectNumber number : {0, 5, 200, -1}) {
    EXPECT_EQ(SetWindowTopmost(number, 1), 0) << number;
    CloseHostWindow(number);
  }
  // Nothing was opened, so not one call may reach the window system.
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(WindowTest, ANegativeNumberOpensNothing) {
  // A negative number is refused before any class is registered.
  EXPECT_EQ(OpenHostWindow(-1, 0, 0, 640, 480, "", 0x80000000u), nullptr);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(WindowTest, SetWindowTopmostPutsTheWindowAboveOrBackWithoutMovingOrSizing) {
  WindowHandle window = OpenSaverWindow();

  // Each call answers 1 for an open number.
  EXPECT_EQ(SetWindowTopmost(0, 1), 1);
  EXPECT_TRUE(IsMemoryWindowTopmost(window));
  EXPECT_EQ(SetWindowTopmost(0, 0), 1);
  EXPECT_FALSE(IsMemoryWindowTopmost(window));

  EXPECT_EQ(host.TakeCalls(), (Calls{"SetWindowPosition(WindowClass_01,-1,0,0,0,0,3)",
                                     "SetWindowPosition(WindowClass_01,-2,0,0,0,0,3)"}));
  WindowRect rect{};
  ASSERT_TRUE(GetMemoryWindowRect(window, &rect));
  // Right edge still 640: the position call neither moved nor resized the window.
  EXPECT_EQ(rect.right, 640);
  // The z-order change raised no event.
  EXPECT_EQ(Drain(), Codes{});
}

TEST_F(WindowTest, OpeningANumberInUseClosesTheOldWindowFirst) {
  OpenSaverWindow();

  // Same number, different size, so the two windows can be told apart below.
  WindowHandle second = OpenHostWindow(0, 0, 0, 320, 200, "", 0x80000000u);

  // The whole teardown of the old window, accelerators included, is recorded before the new class
  // is registered.
  Calls calls = CallsNamed({"RemoveProperty", "DestroyWindowOf", "UnregisterWindowClass",
                            "DestroyAccelerators", "RegisterWindowClass"});
  EXPECT_EQ(
      calls,
      (Calls{"RemoveProperty(WindowClass_01,vennark_number)", "DestroyWindowOf(WindowClass_01)",
             "RemoveProperty(WindowClass_01,vennark_focus)", "UnregisterWindowClass(WindowClass_0)",
             "DestroyAccelerators(a1)", "RegisterWindowClass(WindowClass_0,8,16,plain,icon1)"}));
  // The new window may reuse the old one's handle: the size tells them apart.
  WindowRect rect{};
  ASSERT_TRUE(GetMemoryWindowRect(second, &rect));
  EXPECT_EQ(rect.right - rect.left, 320);
  // The recorder's count goes on from the first window, so the new one is WindowClass_02.
  EXPECT_EQ(host.NameOf(second), "WindowClass_02");
}

TEST_F(WindowTest, TheTableGrowsPastSixteenNumbersAndKeepsTheWindowsItHolds) {
  WindowHandle low = OpenSaverWindow(3);
  // Number 40 lies past sixteen, so the table has to grow while number 3 is already held in it.
  WindowHandle high = OpenSaverWindow(40);
  ASSERT_NE(high, nullptr);

  // OpenSaverWindow clears the calls after each open, so only these two position calls are left to
  // check.
  EXPECT_EQ(SetWindowTopmost(3, 1), 1);
  EXPECT_EQ(SetWindowTopmost(40, 1), 1);
  EXPECT_EQ(CallsNamed({"SetWindowPosition"}),
            (Calls{"SetWindowPosition(WindowClass_31,-1,0,0,0,0,3)",
                   "SetWindowPosition(WindowClass_402,-1,0,0,0,0,3)"}));
  EXPECT_TRUE(IsMemoryWindowTopmost(low));
  EXPECT_TRUE(IsMemoryWindowTopmost(high));
  EXPECT_TRUE(IsMemoryClassRegistered("WindowClass_40"));
}

TEST_F(WindowTest, EndWindowLibraryClosesEveryWindowStillOpen) {
  WindowHandle zero = OpenSaverWindow(0);
  WindowHandle twenty = OpenSaverWindow(20);

  // Windows are destroyed in ascending number order, 0 before 20.
  EndWindowLibrary();

  EXPECT_EQ(host.CallsStartingWith("DestroyWindowOf"),
            (Calls{"DestroyWindowOf(WindowClass_01)", "DestroyWindowOf(WindowClass_202)"}));
  EXPECT_FALSE(IsMemoryWindowOpen(zero));
  EXPECT_FALSE(IsMemoryWindowOpen(twenty));
  EXPECT_FALSE(IsMemoryClassRegistered("WindowClass_0"));
  EXPECT_FALSE(IsMemoryClassRegistered("WindowClass_20"));
  // TearDown calls EndWindowLibrary again, so the library is started once more to leave it in the
  // state TearDown expects.
  InitWindowLibrary();
}
