// The recording window system that the logic's tests stand on: what it records,
// how it names windows, and that a queued refusal takes exactly the call it names.
#include "doubles/recording_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/memory/memory_host.h"
#include "window/messages.h"

namespace {
using Calls = std::vector<std::string>;

// This is the procedure of the "host" class. Its fixed answer of 42 shows that a CallProcedure was
// forwarded to it.
intptr_t Answer42(WindowHandle, uint32_t, uintptr_t, intptr_t) {
  return 42;
}

// SetUp installs the recording wrapper as the host window system, so the memory system's own
// procedures, such as the STATIC control's, call back through it and are recorded. TearDown
// installs the plain memory system again, so no later test reaches this destroyed wrapper.
class RecordingWindowsTest : public testing::Test {
 protected:
  RecordingWindows windows{MemoryHostWindows()};

  void SetUp() override {
    ResetMemoryHostWindows();
    InstallHostWindowSystem(&windows);  // the system's own procedures call back through it
    // The class registration is recorded, and TakeCalls drops it so each test starts with an empty
    // record.
    ASSERT_TRUE(windows.RegisterWindowClass({"host", 0, Answer42, 0, false}));
    windows.TakeCalls();
  }
  void TearDown() override {
    ResetMemoryHostWindows();
    InstallHostWindowSystem(MemoryHostWindows());
  }

  WindowHandle Make() {
    return windows.CreateWindowOf(0, "host", "", WS_POPUP, 0, 0, 8, 4, nullptr);
  }
};

// Windows are named by class plus one counter over every window made, giving host1 and then
// STATIC2. NameProcedure gives Answer42 the name "answer" in the record, and CallProcedure records
// the message number, which is 3 for WM_MOVE here.
TEST_F(RecordingWindowsTest, CallsAreForwardedAndRecordedWithWindowsNamedByClassAndOrder) {
  WindowHandle first = Make();
  WindowHandle child =
      windows.CreateWindowOf(0, "STATIC", "t", WS_CHILD | WS_VISIBLE, 1, 2, 3, 4, first);
  windows.NameProcedure(Answer42, "answer");

  EXPECT_TRUE(windows.SetProperty(child, "p", 5));
  EXPECT_EQ(windows.GetProperty(child, "p"), 5);
  EXPECT_EQ(windows.CallProcedure(Answer42, first, WM_MOVE, 0, 0), 42);
  EXPECT_TRUE(windows.DestroyWindowOf(child));

  // After DestroyWindowOf, the static control's procedure passes two messages to DefaultProcedure,
  // and these are recorded in the order they ran.
  EXPECT_EQ(
      windows.TakeCalls(),
      (Calls{"CreateWindowOf(0,host,\"\",0x80000000,0,0,8,4,null)",
             "CreateWindowOf(0,STATIC,\"t\",0x50000000,1,2,3,4,host1)", "SetProperty(STATIC2,p,5)",
             "GetProperty(STATIC2,p)", "CallProcedure(answer,host1,3)", "DestroyWindowOf(STATIC2)",
             // the system's static control passes its messages on through the seam
             "DefaultProcedure(STATIC2,2)", "DefaultProcedure(STATIC2,130)"}));
  EXPECT_TRUE(windows.calls.empty());
  EXPECT_FALSE(IsMemoryWindowOpen(child));
}

TEST_F(RecordingWindowsTest, AFailAnswersTheNamedCallOnceAfterTheGivenNumberOfForwardedOnes) {
  WindowHandle window = Make();
  // The first Fail lets one SetProperty through before it lands. The second queues behind it, and
  // the GetClientRectangle failure is counted separately.
  windows.Fail("SetProperty", 0, 1);
  windows.Fail("SetProperty", 0);
  windows.Fail("GetClientRectangle", 0);

  EXPECT_TRUE(windows.SetProperty(window, "a", 1));   // forwarded
  EXPECT_FALSE(windows.SetProperty(window, "b", 2));  // the first Fail
  EXPECT_FALSE(windows.SetProperty(window, "c", 3));  // the second, queued behind it
  EXPECT_TRUE(windows.SetProperty(window, "d", 4));   // all used up
  WindowRect rect{};
  EXPECT_FALSE(windows.GetClientRectangle(window, &rect));
  EXPECT_TRUE(windows.GetClientRectangle(window, &rect));

  EXPECT_EQ(windows.GetProperty(window, "a"), 1);
  // The refused SetProperty never reached the inner system, so property "b" was never stored and
  // reads back as 0.
  EXPECT_EQ(windows.GetProperty(window, "b"), 0);  // never reached the inner system
  // All four SetProperty calls are recorded, refused ones included.
  EXPECT_EQ(windows.CallsStartingWith("SetProperty").size(), 4u);
}

// These refusals are set as fields and are not used up the way a Fail is. Each refused call is
// still recorded.
TEST_F(RecordingWindowsTest, StandingRefusalsAreRecordedAndNeverReachTheInnerSystem) {
  WindowHandle window = Make();
  // refusedClasses refuses registering a class name, refusedWindowClasses refuses creating windows
  // of a class, and foreignWindows makes BelongsToThisProcess answer false for a window.
  windows.refusedClasses.insert("other");
  windows.refusedWindowClasses.insert("host");
  windows.foreignWindows.insert(window);

  EXPECT_FALSE(windows.RegisterWindowClass({"other", 0, Answer42, 0, true, 3}));
  EXPECT_EQ(Make(), nullptr);
  EXPECT_FALSE(windows.BelongsToThisProcess(window));
  // refuseRegistration refuses a registration even when the class name is not in refusedClasses.
  windows.refuseRegistration = true;
  EXPECT_FALSE(windows.RegisterWindowClass({"third", 0, Answer42, -1, false}));

  EXPECT_FALSE(IsMemoryClassRegistered("other"));
  EXPECT_FALSE(IsMemoryClassRegistered("third"));
  // Only the first Make produced a window; the refused creation added nothing to made.
  EXPECT_EQ(windows.made.size(), 1u);
  // The record shows the name, the two numeric fields, "ex" or "plain" for the flag, and the icon
  // field, which reads icon0 when the spec leaves it out. The procedure is not shown.
  EXPECT_EQ(windows.CallsStartingWith("RegisterWindowClass"),
            (Calls{"RegisterWindowClass(other,0,0,ex,icon3)",
                   "RegisterWindowClass(third,0,-1,plain,icon0)"}));
}
}  // namespace
