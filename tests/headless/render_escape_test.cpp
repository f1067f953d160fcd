// The renderer's way out of the saver: Escape held from the N-th keyboard
// sample on, on top of whatever the scripted keyboard delivers.
#include <gtest/gtest.h>

#include "keyboard/keyboard.h"
#include "keyboard/memory/escape_from_sample.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "saver/memory/headless_bindings.h"

namespace {
// Each test calls Start with the sample from which Escape is held, and TearDown closes keyboard
// input and clears the scripted snapshot, so no keys or count carry over into the next test.
class EscapeFromSampleTest : public testing::Test {
 protected:
  void TearDown() override {
    CloseKeyboardInput();
    ResetScriptedKeyboard();
  }
  // Sets up a 64x48 headless run with Escape held from sample escapeFrom on; an ASSERT inside this
  // helper returns only from Start, not from the test that calls it.
  static void Start(int64_t escapeFrom) {
    InstallHeadlessBindings(64, 48, escapeFrom);
    ASSERT_EQ(InitKeyboardInput(), 1);
  }
};
}  // namespace

TEST_F(EscapeFromSampleTest, EscapeIsHeldFromTheChosenSampleOn) {
  Start(3);
  uint8_t minus[256] = {};
  minus[DIK_SUBTRACT_CODE] = 0x80;
  // The script holds the minus key down, so the test can see that the held Escape is added to the
  // scripted keys rather than replacing them.
  ScriptKeyboardSnapshot(minus);
  // With Start(3), samples 1 and 2 show Escape up (0), and samples 3 to 5 show it down (128).
  const int32_t expected[] = {0, 0, 128, 128, 128};
  for (int32_t sample = 0; sample < 5; ++sample) {
    ASSERT_EQ(SampleKeyboard(), 1);
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), expected[sample]) << "sample " << sample + 1;
    EXPECT_EQ(IsKeyDown(DIK_SUBTRACT_CODE), 128) << "the script's own keys stay";
  }
}

TEST_F(EscapeFromSampleTest, ZeroNeverHoldsEscapeAndANewCountStartsAfresh) {
  Start(0);
  for (int32_t sample = 0; sample < 3; ++sample) {
    ASSERT_EQ(SampleKeyboard(), 1);
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 0);
  }
  // Closing and starting again with 1 shows that the count restarts: Escape is down at the very
  // first sample after reopening.
  CloseKeyboardInput();
  Start(1);
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 128);
}
