// The saver's set-up and frame loop over the headless bindings: the window and
// screen it makes, speed keys, Escape, and what each frame draws, shows, takes
// from the pump and pauses for, in its order.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "doubles/recording_device.h"
#include "keyboard/keyboard.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "runtime/memory/virtual_clock.h"
#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "saver/settings.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "window/memory/memory_host.h"
#include "window/messages.h"
#include "window/window.h"

namespace {
using Calls = std::vector<std::string>;

enum Keys : uint8_t { kNone = 0, kMinus = 1, kPlus = 2, kEscape = 4 };

void ScriptKeys(uint8_t keys) {
  uint8_t state[256] = {};
  if (keys & kMinus) state[DIK_SUBTRACT_CODE] = kHeld;
  if (keys & kPlus) state[DIK_ADD_CODE] = kHeld;
  if (keys & kEscape) state[DIK_ESCAPE_CODE] = kHeld;
  ScriptKeyboardSnapshot(state);
}

class SaverLoop : public testing::Test {
 protected:
  void SetUp() override {
    InstallHeadlessBindings(64, 48, 0);
    StartProgram({});
    FrameDelay = 5;
    RadiusStep = 2;
    SetUpSaver(&session);
  }
  void TearDown() override {
    TearDownSaver(&session);
    EndProgram();
  }
  // Runs one frame whose keyboard sample holds these keys; false once Escape ended it.
  bool Frame(uint8_t keys) {
    ScriptKeys(keys);
    return RunSaverFrame(&session);
  }
  // A press and release of a key over two frames; the delay after the release.
  int8_t Press(uint8_t key) {
    Frame(key);
    Frame(kNone);
    return FrameDelay;
  }

  SaverSession session;
};

// Notes, at each pause, how many keyboard samples and presents came before it.
struct PauseNotes {
  std::vector<int32_t> readsAtPause, presentsAtPause;
};
void NotePause(void* context) {
  auto* notes = static_cast<PauseNotes*>(context);
  notes->readsAtPause.push_back(ScriptedKeyboardReads());
  notes->presentsAtPause.push_back(MemoryPresentCount());
}

TEST_F(SaverLoop, SetUpCoversTheDisplayWithATopmostWindowAndClearsTheScreen) {
  EXPECT_TRUE(IsMemoryWindowTopmost(session.window));
  WindowRect rect{};
  ASSERT_TRUE(GetMemoryWindowRect(session.window, &rect));
  EXPECT_EQ(rect.right - rect.left, 64);
  EXPECT_EQ(rect.bottom - rect.top, 48);
  // A new back buffer is all zero bytes; the clear to black is the screen's first,
  // whose colour carries 1 in its fourth byte (the toggle of ClearScreen).
  int32_t width = 0, height = 0, pitch = 0;
  const uint8_t* pixels = MemoryBackBuffer(&width, &height, &pitch);
  ASSERT_NE(pixels, nullptr);
  int32_t cleared = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t word;
      std::memcpy(&word, pixels + static_cast<size_t>(y) * pitch + x * 4, 4);
      cleared += word == 0x01000000u;
    }
  }
  EXPECT_EQ(cleared, 64 * 48);
}

// The device calls of the set-up, through the recording device over the memory
// device, on the headless windows and keyboard.
TEST(SaverSetUp, OpensAScreenThatPresentsAtOnceAndClearsItToBlackBeforeTheSprite) {
  InstallHeadlessBindings(64, 48, 0);
  RecordingDevice device(MemoryGraphicsDevice());
  InstallGraphicsDevice(&device);
  StartProgram({});
  SaverSession session;
  SetUpSaver(&session);
  const Calls calls = device.TakeCalls();
  TearDownSaver(&session);
  EndProgram();
  InstallGraphicsDevice(MemoryGraphicsDevice());

  EXPECT_TRUE(session.pictureReady);
  // No wait for the display's refresh: the pace is the frame delay's alone.
  EXPECT_EQ(device.createParameters.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  // The open clears its new back buffer itself; the saver's own clear to black
  // follows it, with the first toggle of ClearScreen in its fourth byte, before
  // the sprite's texture is made.
  Calls clears;
  size_t lastClear = 0, texture = 0;
  for (size_t k = 0; k < calls.size(); ++k) {
    if (calls[k].rfind("Clear(", 0) == 0) {
      clears.push_back(calls[k]);
      lastClear = k;
    }
    if (texture == 0 && calls[k].rfind("CreateTexture(", 0) == 0) texture = k;
  }
  EXPECT_EQ(clears, (Calls{"Clear(0,null,1,0x00000000,0,0)", "Clear(0,null,1,0x01000000,0,0)"}));
  EXPECT_LT(lastClear, texture);
}

TEST_F(SaverLoop, AFrameTakesEveryQueuedMessage) {
  for (int32_t queued : {1, 2, 7}) {
    for (int32_t k = 0; k < queued; ++k) PostMemoryMessage(session.window, WM_MOUSEMOVE, 0, k);
    Frame(kNone);
    EXPECT_EQ(PollWindowEvent(), 0) << queued << " queued";
  }
}

TEST_F(SaverLoop, AFramePresentsThenPausesThenSamplesTheKeys) {
  PauseNotes pauses;
  SetVirtualPauseHook(NotePause, &pauses);
  const int32_t reads = ScriptedKeyboardReads();
  const int32_t presents = MemoryPresentCount();
  Frame(kNone);
  Frame(kNone);
  SetVirtualPauseHook(nullptr, nullptr);
  ASSERT_EQ(pauses.readsAtPause.size(), 2u);
  // Each pause comes after its frame's present and before its frame's sample.
  EXPECT_EQ(pauses.readsAtPause, (std::vector<int32_t>{reads, reads + 1}));
  EXPECT_EQ(ScriptedKeyboardReads(), reads + 2);
  EXPECT_GE(pauses.presentsAtPause[0], presents + 1);
  EXPECT_GE(pauses.presentsAtPause[1], pauses.presentsAtPause[0] + 1);
}

TEST_F(SaverLoop, SlowerKeyCountsUpToThirtyThenJumpsToSixty) {
  std::vector<int8_t> seen;
  for (int k = 0; k < 27; ++k) seen.push_back(Press(kMinus));
  std::vector<int8_t> expected;
  for (int8_t d = 6; d <= 30; ++d) expected.push_back(d);
  expected.push_back(60);
  expected.push_back(60);
  EXPECT_EQ(seen, expected);
}

TEST_F(SaverLoop, FasterKeyCountsDownToZeroAndStays) {
  FrameDelay = 60;
  std::vector<int8_t> seen;
  for (int k = 0; k < 62; ++k) seen.push_back(Press(kPlus));
  std::vector<int8_t> expected;
  for (int d = 59; d >= 0; --d) expected.push_back(static_cast<int8_t>(d));
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(seen, expected);
}

TEST_F(SaverLoop, SlowerKeyFromAnyDelayFromThirtyUpGivesSixty) {
  for (int8_t start : {int8_t{30}, int8_t{45}, int8_t{59}, int8_t{127}}) {
    FrameDelay = start;
    EXPECT_EQ(Press(kMinus), 60) << "from " << int{start};
  }
}

TEST_F(SaverLoop, BothKeysLetGoTogetherCountOnConsecutiveFrames) {
  Frame(kMinus | kPlus);
  Frame(kNone);
  EXPECT_EQ(FrameDelay, 6);  // the minus on the frame of the release
  Frame(kNone);
  EXPECT_EQ(FrameDelay, 5);  // the plus one frame later
}

TEST_F(SaverLoop, EscapeWithAReleasedSpeedKeyLeavesTheDelayAlone) {
  Frame(kMinus);
  EXPECT_FALSE(Frame(kEscape));
  EXPECT_EQ(FrameDelay, 5);
  EXPECT_TRUE(session.leave);
}

TEST_F(SaverLoop, EscapeHeldFromTheStartStillDrawsShowsAndPausesOneFrame) {
  const int32_t presents = MemoryPresentCount();
  const uint64_t paused = VirtualPausedMilliseconds();
  EXPECT_FALSE(Frame(kEscape));
  // The first frame's own flip; the window's first paint may present once more.
  EXPECT_GE(MemoryPresentCount() - presents, 1);
  int32_t width = 0, height = 0, pitch = 0;
  const uint8_t* shown = MemoryPresentedPicture(&width, &height, &pitch);
  ASSERT_NE(shown, nullptr);
  bool ringShown = false;
  for (int32_t y = 0; y < height && !ringShown; ++y) {
    for (int32_t x = 0; x < width * 4 && !ringShown; ++x) {
      if (x % 4 != 3 && shown[y * pitch + x] != 0) ringShown = true;
    }
  }
  EXPECT_TRUE(ringShown);
  EXPECT_EQ(VirtualPausedMilliseconds() - paused, 5u);
  EXPECT_EQ(ScriptedKeyboardReads(), 1);
}

TEST_F(SaverLoop, ASequenceLastsRingCountFramesThenDrawsANewCentre) {
  ASSERT_EQ(RingCount, 40);  // half the diagonal of 64 x 48
  SeedRandom(99);
  // The draws of a sequence, in their order: x, y, x2's offset, then blue,
  // green, red of each colour.
  auto expectedSequence = [] {
    int32_t x = RandomUpTo(64), y = RandomUpTo(48), x2 = x + RandomUpTo(2);
    int32_t b1 = RandomUpTo(255), g1 = RandomUpTo(255), r1 = RandomUpTo(255);
    int32_t b2 = RandomUpTo(255), g2 = RandomUpTo(255), r2 = RandomUpTo(255);
    return std::vector<uint32_t>{static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                 static_cast<uint32_t>(x2), MakeRgb(r1, g1, b1),
                                 MakeRgb(r2, g2, b2)};
  };
  std::vector<uint32_t> first = expectedSequence();
  std::vector<uint32_t> second = expectedSequence();
  auto current = [this] {
    return std::vector<uint32_t>{static_cast<uint32_t>(session.x), static_cast<uint32_t>(session.y),
                                 static_cast<uint32_t>(session.x2), session.c1, session.c2};
  };
  SeedRandom(99);
  for (int32_t i = 1; i <= 40; ++i) {
    Frame(kNone);
    ASSERT_EQ(current(), first) << "frame " << i;
  }
  Frame(kNone);
  EXPECT_EQ(current(), second);
  EXPECT_EQ(session.frame, 1);
}

TEST_F(SaverLoop, CentresMayLieJustOutsideTheSprite) {
  // Every centre stays within the display plus the shrinking ring's two pixels,
  // and over sixty sequences the second centre lies 0, 1 and 2 pixels to the right.
  SeedRandom(5);
  std::set<int32_t> offsets;
  for (int k = 0; k < 60 * 40; ++k) {
    Frame(kNone);
    EXPECT_GE(session.x, 0);
    EXPECT_LE(session.x, 64);
    EXPECT_LE(session.y, 48);
    EXPECT_GE(session.x2, session.x);
    EXPECT_LE(session.x2, session.x + 2);
    offsets.insert(session.x2 - session.x);
  }
  EXPECT_EQ(offsets, (std::set<int32_t>{0, 1, 2}));
}
}  // namespace
