// The saver in a given window over the headless bindings: it follows the
// display's size by starting over at the new size, a stop request ends it
// after the frame under way, and Escape still ends it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "doubles/recording_device.h"
#include "keyboard/keyboard.h"
#include "runtime/memory/virtual_clock.h"
#include "saver/hosted_saver.h"
#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "saver/settings.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "window/memory/memory_host.h"
#include "window/window.h"

namespace {
struct Size {
  int32_t width, height;
  bool operator==(const Size&) const = default;
};

// Pauses once a frame: notes the screen that frame showed, then plays the
// script (a new display size before some frames, the stop request after one).
struct ScriptedPauses {
  std::vector<std::pair<int32_t, Size>> sizeAfterFrame;
  int32_t stopAfterFrame = 0;
  std::vector<Size> shown;     // the presented picture's size, frame by frame
  std::vector<int16_t> rings;  // RingCount, frame by frame
};

void PlayPauseScript(void* context) {
  auto* pauses = static_cast<ScriptedPauses*>(context);
  Size size{0, 0};
  int32_t pitch = 0;
  MemoryPresentedPicture(&size.width, &size.height, &pitch);
  pauses->shown.push_back(size);
  pauses->rings.push_back(RingCount);
  int32_t frame = static_cast<int32_t>(pauses->shown.size());
  for (const auto& [after, next] : pauses->sizeAfterFrame) {
    if (after == frame) SetMemoryDisplaySize(next.width, next.height);
  }
  if (frame == pauses->stopAfterFrame) RequestSaverStop();
}

// Where a test ends the saver otherwise, Escape is held from this many frames on:
// a loop that misses the stop request then ends, with too many frames, instead of
// running for ever.
constexpr int64_t kRunawayFrames = 1000;

class HostedSaver : public testing::Test {
 protected:
  // escapeFromSample 0: the test ends the saver some other way.
  void Start(Size display, int64_t escapeFromSample) {
    InstallHeadlessBindings(display.width, display.height,
                            escapeFromSample > 0 ? escapeFromSample : kRunawayFrames);
    pauses = std::make_unique<ScriptedPauses>();
    SetVirtualPauseHook(PlayPauseScript, pauses.get());
    ClearSaverStopRequest();
    StartProgram({});
    FrameDelay = 5;
    RadiusStep = 2;
  }
  void TearDown() override {
    EndProgram();
    SetVirtualPauseHook(nullptr, nullptr);
    ClearSaverStopRequest();
  }

  int RunFollowing() {
    SaverLoop loop;
    loop.followDisplay = true;
    return RunSaverLoop(&loop);
  }

  std::unique_ptr<ScriptedPauses> pauses;
};

std::vector<int64_t> framesReported;
int32_t presentsAtLastReport = 0;
void NoteFrames(int64_t frames) {
  framesReported.push_back(frames);
  presentsAtLastReport = MemoryPresentCount();
}
}  // namespace

TEST_F(HostedSaver, FollowsEveryNewDisplaySizeFromTheNextFrameOn) {
  Start({64, 48}, 0);
  pauses->sizeAfterFrame = {{3, {96, 64}}, {5, {32, 24}}, {6, {32, 24}}};
  pauses->stopAfterFrame = 8;
  EXPECT_EQ(RunFollowing(), 0);
  const std::vector<Size> expected = {{64, 48}, {64, 48}, {64, 48}, {96, 64},
                                      {96, 64}, {32, 24}, {32, 24}, {32, 24}};
  EXPECT_EQ(pauses->shown, expected);
  const int16_t small = ComputeRingCount(64, 48), large = ComputeRingCount(96, 64),
                smallest = ComputeRingCount(32, 24);
  const std::vector<int16_t> rings = {small, small,    small,    large,
                                      large, smallest, smallest, smallest};
  EXPECT_EQ(pauses->rings, rings);
}

// At a new size the frames count from 0 again (the picture of a seed is checked
// end to end, on a Wayland output whose mode changes).
TEST_F(HostedSaver, ANewDisplaySizeCountsFramesAndSeedsAgain) {
  Start({64, 48}, 0);
  pauses->sizeAfterFrame = {{3, {96, 64}}};
  pauses->stopAfterFrame = 6;
  framesReported.clear();
  SaverLoop loop;
  loop.followDisplay = true;
  loop.seeded = true;
  loop.seed = 7;
  loop.frameShown = NoteFrames;
  EXPECT_EQ(RunSaverLoop(&loop), 0);
  EXPECT_EQ(framesReported, (std::vector<int64_t>{0, 1, 2, 3, 0, 1, 2, 3}));
}

// A held picture is not kept at the old size: the saver starts over at the new one.
TEST_F(HostedSaver, AHeldPictureFollowsANewDisplaySize) {
  Start({64, 48}, 0);
  pauses->sizeAfterFrame = {{5, {96, 64}}};  // the fifth pause is the second one held
  pauses->stopAfterFrame = 12;
  framesReported.clear();
  SaverLoop loop;
  loop.followDisplay = true;
  loop.frameLimit = 3;
  loop.frameShown = NoteFrames;
  EXPECT_EQ(RunSaverLoop(&loop), 0);
  EXPECT_EQ(framesReported, (std::vector<int64_t>{0, 1, 2, 3, 0, 1, 2, 3}));
  EXPECT_EQ(pauses->shown.back(), (Size{96, 64}));
}

TEST_F(HostedSaver, AStopRequestEndsItAfterTheFrameUnderWay) {
  Start({64, 48}, 0);
  pauses->stopAfterFrame = 4;
  EXPECT_EQ(RunFollowing(), 0);
  EXPECT_EQ(pauses->shown.size(), 4u);
  EXPECT_TRUE(SaverStopRequested());
}

TEST_F(HostedSaver, AStopRequestedBeforeTheStartShowsNoFrame) {
  Start({64, 48}, 0);
  RequestSaverStop();
  EXPECT_EQ(RunFollowing(), 0);
  EXPECT_EQ(pauses->shown.size(), 0u);
}

TEST_F(HostedSaver, EscapeStillEndsIt) {
  Start({64, 48}, 3);
  EXPECT_EQ(RunFollowing(), 0);
  EXPECT_EQ(pauses->shown.size(), 3u);
  EXPECT_FALSE(SaverStopRequested());
}

TEST_F(HostedSaver, AFrameLimitKeepsTheLastPictureUntilEscape) {
  Start({64, 48}, 9);
  framesReported.clear();
  SaverLoop loop;
  loop.frameLimit = 5;
  loop.frameShown = NoteFrames;
  EXPECT_EQ(RunSaverLoop(&loop), 0);
  EXPECT_EQ(framesReported, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  // Held: nothing more is presented, though the keys are looked at until the ninth time.
  EXPECT_EQ(MemoryPresentCount(), presentsAtLastReport);
  EXPECT_EQ(pauses->shown.size(), 9u);
}

// Out of memory for the screen or for the sprite: the loop says so and shows nothing.
TEST_F(HostedSaver, NoScreenOrSpriteOfTheDisplaySizeEndsItWithOne) {
  for (const char* failing : {"CreateDevice", "CreateTexture"}) {
    SCOPED_TRACE(failing);
    Start({64, 48}, 0);
    RecordingDevice device(MemoryGraphicsDevice());
    InstallGraphicsDevice(&device);
    device.Fail(failing, E_OUTOFMEMORY);
    SaverLoop loop;
    loop.followDisplay = true;
    EXPECT_EQ(RunSaverLoop(&loop), 1);
    EXPECT_TRUE(loop.noScreen);
    EXPECT_EQ(loop.width, 64);
    EXPECT_EQ(loop.height, 48);
    EXPECT_EQ(pauses->shown.size(), 0u);
    TearDown();
    InstallGraphicsDevice(MemoryGraphicsDevice());
  }
}
