/*
 * Tests the key queries, which read the last successful sample. IsKeyDown answers 128 for a held
 * key, and for -1 it answers 1 when any of codes 0 to 254 is held. WasKeyReleased marks a key it
 * sees held; when a marked key is seen free, it answers 1 once and clears the mark. With -1 it
 * refreshes every mark in one call. After a failed sample every query answers 0 but the marks are
 * kept, so a release is reported at the next good sample.
 */
#include "keyboard_fixture.h"

TEST_F(KeyboardTest, NoKeyIsDownOrReleasedBeforeTheFirstSample) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  Hold(DIK_SUBTRACT_CODE);

  for (int32_t key : {-1, 0, 1, 74, 78, 255}) {
    EXPECT_EQ(IsKeyDown(key), 0) << key;
    EXPECT_EQ(WasKeyReleased(key), 0) << key;
  }
  // No mark was set by the queries: the key seen free later is no release.
  Free(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
}

TEST_F(KeyboardTest, AfterAFailedSampleQueriesAnswerZeroAndKeepTheMarks) {
  StartKeyboard();
  Hold(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  ASSERT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);  // seen held: marked
  Free(DIK_SUBTRACT_CODE);
  // The key is freed and then the read fails, so the release is not seen yet.
  source.Fail("GetDeviceState", kInputLost);
  ASSERT_EQ(SampleKeyboard(), 0);

  EXPECT_EQ(IsKeyDown(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(WasKeyReleased(-1), 0);

  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 1);
}

TEST_F(KeyboardTest, AHeldKeyAnswers128AndAnyKeyAnswers1) {
  StartKeyboard();
  Hold(DIK_ESCAPE_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);

  // A held key answers the value of its state byte's bit 7, 128, while -1 answers 1.
  EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 128);
  EXPECT_EQ(IsKeyDown(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(IsKeyDown(-1), 1);
}

TEST_F(KeyboardTest, OnlyBit7OfTheStateByteCounts) {
  StartKeyboard();
  // 0x7F lacks bit 7 and counts as up; 0xFF counts as held but still answers 128.
  SetKey(DIK_ADD_CODE, 0x7F);
  SetKey(DIK_SUBTRACT_CODE, 0xFF);
  ASSERT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(IsKeyDown(DIK_ADD_CODE), 0);
  EXPECT_EQ(IsKeyDown(DIK_SUBTRACT_CODE), 128);
}

TEST_F(KeyboardTest, AnyKeyLooksAtCodes0To254Only) {
  StartKeyboard();
  struct Case {
    int32_t held;
    int32_t down;
  };
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{128, 1}, Case{254, 1}, Case{255, 0}}) {
    HoldOnly({c.held});
    ASSERT_EQ(SampleKeyboard(), 1);
    EXPECT_EQ(IsKeyDown(-1), c.down) << c.held;
  }
}

TEST_F(KeyboardTest, ReleaseOfCode255AloneIsNeverReportedForAnyKey) {
  StartKeyboard();
  HoldOnly({255});
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(-1), 0);
  HoldOnly({});
  ASSERT_EQ(SampleKeyboard(), 1);

  // Letting 255 go still gives no release for -1.
  EXPECT_EQ(WasKeyReleased(-1), 0);
}

TEST_F(KeyboardTest, AnyKeyRefreshesEveryMarkInOneCall) {
  StartKeyboard();
  HoldOnly({2, 30, 74});
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(-1), 0);
  HoldOnly({30});
  ASSERT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(WasKeyReleased(-1), 1);
  // Both releases were taken by the one call.
  EXPECT_EQ(WasKeyReleased(2), 0);
  EXPECT_EQ(WasKeyReleased(74), 0);
  // Key 30 stayed held, so its mark was kept and its own release comes on the next frame.
  HoldOnly({});
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(30), 1);
}

TEST_F(KeyboardTest, AKeyHeldAtTheFirstSampleCountsAsPressed) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  Hold(DIK_ADD_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  // This first query marks the key that was held at the first sample, so letting it go counts as a
  // release.
  EXPECT_EQ(WasKeyReleased(DIK_ADD_CODE), 0);
  Free(DIK_ADD_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(WasKeyReleased(DIK_ADD_CODE), 1);
}

TEST_F(KeyboardTest, ASecondQueryInTheSameFrameDoesNotReportTheReleaseAgain) {
  StartKeyboard();
  Hold(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  ASSERT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
  Free(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 1);
  // The first answer cleared the mark, so a second query in the same frame answers 0.
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
}

TEST_F(KeyboardTest, KeyCodesOutsideTheTableAnswerZero) {
  StartKeyboard();
  HoldOnly({0, 255});
  ASSERT_EQ(SampleKeyboard(), 1);

  // Codes below -1 or above 255 answer 0, even with codes 0 and 255 held.
  for (int32_t key : {-2, 256, 100000, INT32_MIN}) {
    EXPECT_EQ(IsKeyDown(key), 0) << key;
    EXPECT_EQ(WasKeyReleased(key), 0) << key;
  }
}

// The saver's order per frame: sample, Escape held?, keypad minus released?, and
// only when not, keypad plus released? Each frame lists the keys held in its snapshot.
TEST_F(KeyboardTest, TheSaversKeyOrderReportsReleasesOnTheRightFrames) {
  constexpr int32_t kMinus = DIK_SUBTRACT_CODE, kPlus = DIK_ADD_CODE;
  struct Frame {
    std::vector<int32_t> held;
    bool inFront;
    std::string reported;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  // SaverFrame stops at the first report, so plus is not queried on a frame where minus is
  // reported; a key held only on such a frame is never marked.
  const std::vector<Case> cases = {
      {"minus and plus let go together: minus now, plus on the next frame",
       {{{kMinus, kPlus}, true, ""}, {{}, true, "minus"}, {{}, true, "plus"}, {{}, true, ""}}},
      {"plus held only on the frame minus reports: never",
       {{{kMinus}, true, ""}, {{kPlus}, true, "minus"}, {{}, true, ""}, {{}, true, ""}}},
      {"plus held through two snapshots: reported once it ends",
       {{{kMinus}, true, ""},
        {{kPlus}, true, "minus"},
        {{kPlus}, true, ""},
        {{}, true, "plus"},
        {{}, true, ""}}},
      {"a tap between two samples: never", {{{}, true, ""}, {{}, true, ""}}},
      {"let go while not in front: reported at the first good sample",
       {{{kMinus}, true, ""}, {{}, false, ""}, {{}, false, ""}, {{}, true, "minus"}}},
      {"Escape held ends before any release is asked",
       {{{kMinus}, true, ""}, {{1}, true, "escape"}}},
  };
  for (const Case& c : cases) {
    ResetScriptedKeyboard();
    RecordingKeyboard fresh(ScriptedKeyboard());
    InstallKeyboardSource(&fresh);
    ASSERT_EQ(InitKeyboardInput(), 1);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      HoldOnly(f.held);
      // A frame that is not in front fails its read, so every query answers 0 and the marks wait
      // for a good sample.
      if (!f.inFront) fresh.Fail("GetDeviceState", kInputNotAcquired);
      EXPECT_EQ(SaverFrame(), f.reported) << c.name << ", frame " << i + 1;
    }
    CloseKeyboardInput();
  }
  InstallKeyboardSource(&source);
}
