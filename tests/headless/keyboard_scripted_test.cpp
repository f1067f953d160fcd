// The keyboard through the scripted keyboard source.
#include <gtest/gtest.h>

#include <initializer_list>

#include "keyboard/keyboard.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "saver/memory/headless_bindings.h"

namespace {
class ScriptedKeyboardTest : public testing::Test {
 protected:
  void SetUp() override { InstallHeadlessBindings(64, 48, 0); }
  // The keyboard is closed before the script is reset, so the next test starts with no open input
  // and an empty script.
  void TearDown() override {
    CloseKeyboardInput();
    ResetScriptedKeyboard();
  }

  // Queues one snapshot in which each listed key reads 0x80 and every other key reads 0.
  static void Script(std::initializer_list<int> held) {
    uint8_t state[256] = {};
    for (int k : held) state[k] = 0x80;
    ScriptKeyboardSnapshot(state);
  }
};
}  // namespace

// The three queued entries are used in order by the three samples; the release is seen on the
// third sample against the last good snapshot, with the failed read in between.
TEST_F(ScriptedKeyboardTest, SnapshotsAndFailuresArriveInTheirOrder) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  Script({DIK_SUBTRACT_CODE});
  ScriptKeyboardFailure();
  Script({});

  EXPECT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(IsKeyDown(DIK_SUBTRACT_CODE), 128);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(SampleKeyboard(), 0);
  EXPECT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 1);
  EXPECT_EQ(ScriptedKeyboardCooperation(), 0x16u);
  // The failed read counts as a read.
  EXPECT_EQ(ScriptedKeyboardReads(), 3);
}

TEST_F(ScriptedKeyboardTest, WhenTheScriptRunsOutTheLastSnapshotStays) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  EXPECT_EQ(SampleKeyboard(), 1);
  // With nothing scripted, the first sample shows every key up.
  EXPECT_EQ(IsKeyDown(-1), 0);
  Script({DIK_ESCAPE_CODE});

  EXPECT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 128);
}
