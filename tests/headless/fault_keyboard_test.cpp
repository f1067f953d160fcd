// The saver with no keyboard: whichever step of the keyboard's set-up fails,
// the frames go on and Escape is never seen, though the script holds it from
// the first read. The frames are driven one by one, bounded by the test.
#include <gtest/gtest.h>

#include <functional>

#include "saver/program.h"
#include "saver/saver.h"
#include "wrapped_bindings.h"

namespace {
constexpr int32_t kFrames = 200;  // more than one ring sequence of 40 frames

struct KeyboardFault {
  const char* name;
  std::function<void(RecordingKeyboard&)> inject;
};
}  // namespace

TEST(FaultKeyboardTest, WithoutAKeyboardTheSaverRunsOnAndNeverSeesEscape) {
  const KeyboardFault faults[] = {
      {"no DINPUT.DLL", [](auto& k) { k.Refuse("LoadInputLibrary"); }},
      {"no DirectInputCreateEx entry", [](auto& k) { k.Refuse("FindInputEntry"); }},
      {"no DirectInput object", [](auto& k) { k.Fail("CreateInput", kInputFailed); }},
      {"no keyboard device", [](auto& k) { k.Fail("CreateDevice", kInputFailed); }},
      {"data format refused", [](auto& k) { k.Fail("SetDataFormat", kInputFailed); }},
  };
  for (const KeyboardFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    WrappedBindings bindings(64, 48, 1);
    fault.inject(bindings.keyboard);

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
    EXPECT_TRUE(bindings.keyboard.CallsStartingWith("GetDeviceState").empty());
    EXPECT_GE(static_cast<int32_t>(bindings.device.CallsStartingWith("Present").size()), kFrames);
    ExpectNothingLeftBehind(bindings);
  }
}
