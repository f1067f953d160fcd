#include "keyboard_fixture.h"

TEST_F(KeyboardTest, NoKeyIsDownOrReleasedBeforeTheFirstSample) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  source.Hold(DIK_SUBTRACT_CODE);

  for (int32_t key : {-1, 0, 1, 74, 78, 255}) {
    EXPECT_EQ(IsKeyDown(key), 0) << key;
    EXPECT_EQ(WasKeyReleased(key), 0) << key;
  }
  // No mark was set by the queries: the key seen free later is no release.
  source.Free(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
}

TEST_F(KeyboardTest, AfterAFailedSampleQueriesAnswerZeroAndKeepTheMarks) {
  StartKeyboard();
  source.Hold(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  ASSERT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);  // seen held: marked
  source.Free(DIK_SUBTRACT_CODE);
  source.stateResult = kInputLost;
  ASSERT_EQ(SampleKeyboard(), 0);

  EXPECT_EQ(IsKeyDown(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(WasKeyReleased(-1), 0);

  source.stateResult = kInputOk;
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 1);
}

TEST_F(KeyboardTest, AHeldKeyAnswers128AndAnyKeyAnswers1) {
  StartKeyboard();
  source.Hold(DIK_ESCAPE_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 128);
  EXPECT_EQ(IsKeyDown(DIK_SUBTRACT_CODE), 0);
  EXPECT_EQ(IsKeyDown(-1), 1);
}

TEST_F(KeyboardTest, OnlyBit7OfTheStateByteCounts) {
  StartKeyboard();
  source.keys[DIK_ADD_CODE] = 0x7F;
  source.keys[DIK_SUBTRACT_CODE] = 0xFF;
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
  HoldOnly({});
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(30), 1);
}

TEST_F(KeyboardTest, AKeyHeldAtTheFirstSampleCountsAsPressed) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  source.Hold(DIK_ADD_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(WasKeyReleased(DIK_ADD_CODE), 0);
  source.Free(DIK_ADD_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(WasKeyReleased(DIK_ADD_CODE), 1);
}

TEST_F(KeyboardTest, ASecondQueryInTheSameFrameDoesNotReportTheReleaseAgain) {
  StartKeyboard();
  source.Hold(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);
  ASSERT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
  source.Free(DIK_SUBTRACT_CODE);
  ASSERT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 1);
  EXPECT_EQ(WasKeyReleased(DIK_SUBTRACT_CODE), 0);
}

TEST_F(KeyboardTest, KeyCodesOutsideTheTableAnswerZero) {
  StartKeyboard();
  HoldOnly({0, 255});
  ASSERT_EQ(SampleKeyboard(), 1);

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
    FakeKeyboardSource fresh;
    InstallKeyboardSource(&fresh);
    ASSERT_EQ(InitKeyboardInput(), 1);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      for (int32_t k = 0; k < 256; ++k) fresh.Free(k);
      for (int32_t k : f.held) fresh.Hold(k);
      fresh.stateResult = f.inFront ? kInputOk : kInputNotAcquired;
      EXPECT_EQ(SaverFrame(), f.reported) << c.name << ", frame " << i + 1;
    }
    CloseKeyboardInput();
  }
}
