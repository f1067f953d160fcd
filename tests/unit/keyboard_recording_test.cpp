// The recording keyboard's failures: where they land, what they keep from the
// source behind it, and how several queue.
#include <gtest/gtest.h>

#include "doubles/recording_keyboard.h"
#include "keyboard/memory/scripted_keyboard.h"

namespace {
// Each test gets a fresh RecordingKeyboard wrapped around a ScriptedKeyboard. SetUp and TearDown
// reset the scripted keyboard's shared state, so counts such as ScriptedKeyboardReads start at
// zero in every test.
class RecordingKeyboardTest : public testing::Test {
 protected:
  RecordingKeyboard keyboard{ScriptedKeyboard()};
  KeyboardObjectFormat objects[256] = {};
  // The format describes the 256 entries of objects and a 256-byte data block, which matches the
  // 256-byte state buffer that GetDeviceState fills.
  KeyboardDataFormat format{
      sizeof(KeyboardDataFormat), sizeof(KeyboardObjectFormat), 2, 256, 256, objects};
  InputDevice device = nullptr;
  uint8_t state[256] = {};

  void SetUp() override { ResetScriptedKeyboard(); }
  void TearDown() override { ResetScriptedKeyboard(); }

  // Creates the input, creates the device, sets the data format and acquires, asserting that each
  // step succeeds. TakeCalls then drops the setup's record, so later checks see only the test's
  // own calls.
  void MakeDevice() {
    InputInterface input = nullptr;
    ASSERT_EQ(keyboard.CreateInput(nullptr, 0x0700, kIidDirectInput7A, &input), kInputOk);
    ASSERT_EQ(keyboard.CreateDevice(input, kGuidSysKeyboard, kIidDirectInputDevice7A, &device),
              kInputOk);
    ASSERT_EQ(keyboard.SetDataFormat(device, &format), kInputOk);
    ASSERT_EQ(keyboard.Acquire(device), kInputOk);
    keyboard.TakeCalls();
  }
};
}  // namespace

TEST_F(RecordingKeyboardTest, FailuresLandAfterTheirCountInTheOrderGivenWithoutReachingTheSource) {
  MakeDevice();
  // With a count of 1, one call is forwarded before this failure lands. The uncounted failure
  // queues behind it, so four reads answer OK, Lost, NotAcquired, OK.
  keyboard.Fail("GetDeviceState", kInputLost, 1);
  keyboard.Fail("GetDeviceState", kInputNotAcquired);
  keyboard.Fail("Acquire", kInputFailed, 1);  // another name: counted apart

  std::vector<int32_t> results;
  for (int i = 0; i < 4; ++i) results.push_back(keyboard.GetDeviceState(device, 256, state));

  EXPECT_EQ(results, (std::vector<int32_t>{kInputOk, kInputLost, kInputNotAcquired, kInputOk}));
  // Only the two forwarded reads reached the scripted keyboard, yet all four calls are recorded,
  // failed ones included.
  EXPECT_EQ(ScriptedKeyboardReads(), 2);
  EXPECT_EQ(keyboard.CallsStartingWith("GetDeviceState"),
            std::vector<std::string>(4, "GetDeviceState 256"));
  // The Acquire failure is counted apart from the GetDeviceState calls, so its count of 1 still
  // lets the first Acquire through.
  EXPECT_EQ(keyboard.Acquire(device), kInputOk);
  EXPECT_EQ(keyboard.Acquire(device), kInputFailed);
  EXPECT_EQ(keyboard.Acquire(device), kInputOk);
}

// Refuse works like Fail, but a refused call answers null or false instead of an error code, and
// each refusal is used once.
TEST_F(RecordingKeyboardTest, RefusedCallsAnswerNullOrNoOnceEach) {
  keyboard.Refuse("LoadInputLibrary");
  keyboard.Refuse("FindInputEntry", 1);
  keyboard.Refuse("FreeInputLibrary");

  EXPECT_EQ(keyboard.LoadInputLibrary("DINPUT.DLL"), nullptr);
  InputLibrary library = keyboard.LoadInputLibrary("DINPUT.DLL");
  EXPECT_NE(library, nullptr);
  EXPECT_NE(keyboard.FindInputEntry(library, "DirectInputCreateEx"), nullptr);
  EXPECT_EQ(keyboard.FindInputEntry(library, "DirectInputCreateEx"), nullptr);
  EXPECT_FALSE(keyboard.FreeInputLibrary(library));
  EXPECT_TRUE(keyboard.FreeInputLibrary(library));

  // TakeCalls returns the record and empties it, as the check on calls that follows shows.
  EXPECT_EQ(keyboard.TakeCalls(),
            (std::vector<std::string>{"LoadInputLibrary DINPUT.DLL", "LoadInputLibrary DINPUT.DLL",
                                      "FindInputEntry DirectInputCreateEx",
                                      "FindInputEntry DirectInputCreateEx", "FreeInputLibrary",
                                      "FreeInputLibrary"}));
  EXPECT_TRUE(keyboard.calls.empty());
}

// A failed CreateDevice leaves its output slot untouched. The next call has no failure queued, so
// it is forwarded and fills the slot.
TEST_F(RecordingKeyboardTest, AFailedCreationLeavesTheSlotAlone) {
  keyboard.Fail("CreateDevice", kInputFailed);
  InputDevice slot = nullptr;

  EXPECT_EQ(keyboard.CreateDevice(nullptr, kGuidSysKeyboard, kIidDirectInputDevice7A, &slot),
            kInputFailed);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(keyboard.CreateDevice(nullptr, kGuidSysKeyboard, kIidDirectInputDevice7A, &slot),
            kInputOk);
  EXPECT_NE(slot, nullptr);
}
