/*
 * Tests keyboard setup, sampling and closing against a recording keyboard that logs each input
 * call as text. Init loads the input library, finds its creation entry, makes the input interface
 * and the keyboard device, and sets its data format. The cooperative level and acquire wait for
 * the first sample. A failed sample makes the next one set the level and acquire again. Close
 * releases the device, then the interface, then the library, and the interface stays loaded while
 * any user still holds it.
 */
#include "keyboard_fixture.h"
#include "screen/screen.h"

namespace {
// The text that each object record's guid must print as.
const char* const kGuidKeyText = "{55728220-D33C-11CF-BFC7-444553540000}";
}

TEST_F(KeyboardTest, InitKeyboardInputLoadsDirectInputAndMakesTheSystemKeyboardWithItsFormat) {
  EXPECT_EQ(InitKeyboardInput(), 1);

  EXPECT_EQ(source.TakeCalls(),
            (Calls{"LoadInputLibrary DINPUT.DLL", "FindInputEntry DirectInputCreateEx",
                   "CreateInput 0x0700 {9A4CB684-236D-11D3-8E9D-00C04F6844AE}",
                   "CreateDevice {6F1D2B61-D5A0-11CF-BFC7-444553540000} "
                   "{57D7C6BC-2356-11D3-8E9D-00C04F6844AE}",
                   "SetDataFormat"}));
}

TEST_F(KeyboardTest, TheDataFormatIsTheStandardKeyboardFormat) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  const KeyboardDataFormat* format = source.format;
  ASSERT_NE(format, nullptr);

  // The sizes are pinned to 24 and 16 bytes only in 32-bit builds, and every build must match the
  // local structs.
  if (sizeof(void*) == 4) {
    EXPECT_EQ(format->dwSize, 24u);
    EXPECT_EQ(format->dwObjSize, 16u);
  }
  EXPECT_EQ(format->dwSize, sizeof(KeyboardDataFormat));
  EXPECT_EQ(format->dwObjSize, sizeof(KeyboardObjectFormat));
  EXPECT_EQ(format->dwFlags, 2u);
  EXPECT_EQ(format->dwDataSize, 256u);
  EXPECT_EQ(format->dwNumObjs, 256u);
  ASSERT_NE(format->rgodf, nullptr);
  for (uint32_t k = 0; k < 256; ++k) {
    const KeyboardObjectFormat& record = format->rgodf[k];
    ASSERT_NE(record.pguid, nullptr);
    EXPECT_EQ(GuidText(*record.pguid), kGuidKeyText) << k;
    // Record k reads byte k, and its type steps by 256 per key, starting from 0x8000000C.
    EXPECT_EQ(record.dwOfs, k);
    EXPECT_EQ(record.dwType, 0x8000000Cu + 256u * k) << k;
    EXPECT_EQ(record.dwFlags, 0u);
  }
}

TEST_F(KeyboardTest, AFailedSetUpLeavesNoKeyboard) {
  struct Case {
    const char* name;
    const char* call;
    bool refused;  // a handle not given rather than a failure code
  };
  // Each setup step fails in turn, by a refused handle or by kInputFailed, and leaves no device to
  // sample.
  for (Case c : {Case{"library missing", "LoadInputLibrary", true},
                 Case{"entry missing", "FindInputEntry", true},
                 Case{"interface not made", "CreateInput", false},
                 Case{"device not made", "CreateDevice", false},
                 Case{"format refused", "SetDataFormat", false}}) {
    // Each case gets a fresh scripted keyboard and recorder so that no queued failure carries
    // over; the fixture's source is put back after the loop.
    ResetScriptedKeyboard();
    RecordingKeyboard failing(ScriptedKeyboard());
    InstallKeyboardSource(&failing);
    if (c.refused) {
      failing.Refuse(c.call);
    } else {
      failing.Fail(c.call, kInputFailed);
    }
    // Escape is held, so any sample that reached a device would show a key down.
    Hold(DIK_ESCAPE_CODE);

    EXPECT_EQ(InitKeyboardInput(), 0) << c.name;
    EXPECT_EQ(SampleKeyboard(), 0) << c.name;
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE_CODE), 0) << c.name;
    EXPECT_EQ(IsKeyDown(-1), 0) << c.name;
    EXPECT_EQ(failing.CallsStartingWith("GetDeviceState").size(), 0u) << c.name;

    CloseKeyboardInput();
  }
  InstallKeyboardSource(&source);
}

TEST_F(KeyboardTest, ADeviceWhoseFormatWasRefusedIsReleasedAtClose) {
  // Even though the format step fails, close still unacquires and releases the device, then the
  // interface and the library.
  source.Fail("SetDataFormat", kInputFailed);
  InitKeyboardInput();
  source.TakeCalls();

  CloseKeyboardInput();

  EXPECT_EQ(source.TakeCalls(),
            (Calls{"Unacquire", "ReleaseDevice", "ReleaseInput", "FreeInputLibrary"}));
}

TEST_F(KeyboardTest, TheFirstSampleSetsTheCooperativeLevelOnTheScreensHostWindowAndAcquires) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  source.TakeCalls();

  EXPECT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(SampleKeyboard(), 1);

  // The level and acquire are logged once, before the first read; later samples only read.
  EXPECT_EQ(source.TakeCalls(), (Calls{"SetCooperativeLevel 22", "Acquire", "GetDeviceState 256",
                                       "GetDeviceState 256"}));
  EXPECT_EQ(source.cooperativeWindow, ScreenHostWindow());
}

TEST_F(KeyboardTest, AfterAFailedSampleTheNextOneAsksForTheDeviceAgain) {
  StartKeyboard();
  source.Fail("GetDeviceState", kInputNotAcquired);
  source.Fail("GetDeviceState", kInputNotAcquired);

  // Each failed read sends the next sample through level and acquire again; once a read succeeds,
  // samples go back to reading only.
  EXPECT_EQ(SampleKeyboard(), 0);
  EXPECT_EQ(SampleKeyboard(), 0);
  EXPECT_EQ(SampleKeyboard(), 1);
  EXPECT_EQ(SampleKeyboard(), 1);

  EXPECT_EQ(source.TakeCalls(), (Calls{"GetDeviceState 256", "SetCooperativeLevel 22", "Acquire",
                                       "GetDeviceState 256", "SetCooperativeLevel 22", "Acquire",
                                       "GetDeviceState 256", "GetDeviceState 256"}));
}

TEST_F(KeyboardTest, ANonZeroSuccessCodeCountsAsAFailedSample) {
  StartKeyboard();
  source.Fail("GetDeviceState", 1);  // S_FALSE

  EXPECT_EQ(SampleKeyboard(), 0);
  EXPECT_EQ(IsKeyDown(-1), 0);
}

TEST_F(KeyboardTest, ASecondInitKeyboardInputSucceedsWithoutTouchingTheDevice) {
  ASSERT_EQ(InitKeyboardInput(), 1);
  source.TakeCalls();

  // The second init only has to answer non-zero, and it logs no device call.
  EXPECT_NE(InitKeyboardInput(), 0);

  EXPECT_TRUE(source.TakeCalls().empty());
  UnloadDirectInput();  // the second call counted as a user of its own
}

TEST_F(KeyboardTest, CloseKeyboardInputReleasesDeviceInterfaceAndLibraryInOrder) {
  StartKeyboard();

  CloseKeyboardInput();

  EXPECT_EQ(source.TakeCalls(),
            (Calls{"Unacquire", "ReleaseDevice", "ReleaseInput", "FreeInputLibrary"}));
  EXPECT_EQ(SampleKeyboard(), 0);
  EXPECT_TRUE(source.TakeCalls().empty());
}

TEST_F(KeyboardTest, CloseKeyboardInputWithoutInitDoesNothing) {
  CloseKeyboardInput();
  EXPECT_TRUE(source.calls.empty());
}

TEST_F(KeyboardTest, DirectInputStaysLoadedUntilItsLastUserLetsGo) {
  // Each load returns the same interface and adds a user; only the unload that drops the last user
  // releases it and frees the library.
  void* input = LoadDirectInput();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(LoadDirectInput(), input);
  source.TakeCalls();

  UnloadDirectInput();
  EXPECT_TRUE(source.TakeCalls().empty());
  UnloadDirectInput();
  EXPECT_EQ(source.TakeCalls(), (Calls{"ReleaseInput", "FreeInputLibrary"}));
}
