// The whole program with a device that is lost and does not come back (or
// refuses its reset): presentation stops, the frames go on until Escape, and
// the program ends holding nothing.
#include <gtest/gtest.h>

#include "fault_bindings.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "saver/program.h"

namespace {
constexpr int32_t kFrames = 10;  // Escape is held on the tenth frame's keyboard read
constexpr int32_t kLostFrom = 4;

struct LostDevice {
  const char* name;
  HRESULT answer;
  int32_t frames;  // frames with that answer; 0: all from kLostFrom on
  bool refuseReset;
  bool recovers;  // the device is reset at once and every frame is presented
};
}  // namespace

TEST(FaultLostDeviceTest, ALostDeviceStopsPresentationButNotTheFrames) {
  const LostDevice cases[] = {
      {"lost for good", D3DERR_DEVICELOST, 0, false, false},
      {"driver internal error", D3DERR_DRIVERINTERNALERROR, 1, false, false},
      {"reset refused", D3DERR_DEVICENOTRESET, 1, true, false},
      {"reset granted", D3DERR_DEVICENOTRESET, 1, false, true},
      // Lost through a whole frame is lost for good: later frames are not presented.
      {"lost for one frame, then back", D3DERR_DEVICELOST, 1, false, false},
  };
  for (const LostDevice& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFaultyHeadlessBindings(64, 48, kFrames);
    graphicsFaults.lostFromFrame = kLostFrom;
    graphicsFaults.lostFrames = c.frames;
    graphicsFaults.lostAnswer = c.answer;
    graphicsFaults.refuseReset = c.refuseReset;

    EXPECT_EQ(RunProgram({}), 0);

    EXPECT_EQ(ScriptedKeyboardReads(), kFrames);
    ASSERT_GE(passedCalls.frames.size(), static_cast<size_t>(kFrames));
    for (int32_t frame = 1; frame <= kFrames; ++frame) {
      const FrameCalls& calls = passedCalls.frames[frame - 1];
      const bool presented = frame < kLostFrom || c.recovers;
      EXPECT_EQ(calls.presents > 0, presented) << "frame " << frame;
      EXPECT_EQ(calls.draws, 1) << "frame " << frame << " still shows the sprite";
    }
    ExpectNothingLeftBehind();
  }
}
