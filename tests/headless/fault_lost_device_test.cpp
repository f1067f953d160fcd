// The whole program with a device that is lost and does not come back (or
// refuses its reset): presentation stops, the frames go on until Escape, and
// the program ends holding nothing.
#include <gtest/gtest.h>

#include "wrapped_bindings.h"

namespace {
constexpr int32_t kFrames = 10;  // Escape is held on the tenth frame's keyboard read
constexpr int32_t kLostFrom = 4;
constexpr int32_t kLooksPerFrame = 64;  // more than a frame's wait for the device makes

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
    WrappedBindings bindings(64, 48, kFrames);
    RecordingDevice& device = bindings.device;

    // Every look at the device on a lost frame answers the case's answer.
    const ProgramRun run = RunProgramByFrames(bindings, [&](int32_t frame) {
      device.ClearFails();
      if (frame < kLostFrom || (c.frames != 0 && frame >= kLostFrom + c.frames)) return;
      for (int32_t k = 0; k < kLooksPerFrame; ++k) device.Fail("TestCooperativeLevel", c.answer);
      if (c.refuseReset) device.Fail("Reset", D3DERR_DEVICELOST);
    });

    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(bindings.keyboard.CallsStartingWith("GetDeviceState").size(),
              static_cast<size_t>(kFrames));
    for (int32_t frame = 1; frame <= kFrames; ++frame) {
      const Calls& calls = run.frames[frame - 1];
      const bool presented = frame < kLostFrom || c.recovers;
      EXPECT_EQ(CountCalls(calls, "Present") > 0, presented) << "frame " << frame;
      EXPECT_EQ(CountCalls(calls, "DrawPrimitiveUP"), 1)
          << "frame " << frame << " still shows the sprite";
    }
    ExpectNothingLeftBehind(bindings);
  }
}
