// The saver with no keyboard: whichever step of the keyboard's set-up fails,
// the frames go on and Escape is never seen, though the script holds it from
// the first read. The frames are driven one by one, bounded by the test.
#include <gtest/gtest.h>

#include "fault_bindings.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "saver/program.h"
#include "saver/saver.h"

namespace {
constexpr int32_t kFrames = 200;  // more than one ring sequence of 40 frames
}  // namespace

TEST(FaultKeyboardTest, WithoutAKeyboardTheSaverRunsOnAndNeverSeesEscape) {
  const ScriptedKeyboardFault faults[] = {FaultLoadLibrary, FaultFindEntry, FaultCreateInput,
                                          FaultCreateDevice, FaultSetDataFormat};
  for (ScriptedKeyboardFault fault : faults) {
    SCOPED_TRACE(fault);
    InstallFaultyHeadlessBindings(64, 48, 1);
    ScriptKeyboardFault(fault);

    // The program's start and end steps around the saver, as RunProgram takes them.
    StartProgram({});
    SaverSession session;
    SetUpSaver(&session);
    int32_t going = 0;
    for (int32_t frame = 0; frame < kFrames; ++frame) going += RunSaverFrame(&session) ? 1 : 0;
    TearDownSaver(&session);
    EndProgram();

    EXPECT_EQ(going, kFrames);
    EXPECT_FALSE(session.leave);
    EXPECT_GE(passedCalls.presents, kFrames);
    ExpectNothingLeftBehind();
  }
}
