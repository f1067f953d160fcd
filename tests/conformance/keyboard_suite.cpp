// The keyboard source as every binding gives it: DirectInput 7's system keyboard
// as the saver uses it, met through the seam alone, with keys from the user's side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "conformance/keyboard_binding.h"
#include "conformance/tolerances.h"

namespace {
// DirectInput codes index the 256-byte state directly: Escape is byte 1, keypad minus byte 74 and
// keypad plus byte 78. PressKeys and ReleaseKeys take the same codes.
constexpr uint8_t kEscape = 1, kKeypadMinus = 74, kKeypadPlus = 78;
constexpr uint32_t kCooperation = 0x16;  // DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY
constexpr uint32_t DIDF_RELAXIS = 2;
constexpr uint32_t kKeyObjectType = 0x8000000Cu;  // DIDFT_OPTIONAL | DIDFT_BUTTON

// Each test gets a started binding. The library, interface and device a test makes are kept in
// fields, so TearDown can release whatever exists even when an assertion stops the test partway.
class KeyboardSourceSuite : public testing::Test {
 protected:
  KeyboardBinding binding{};
  KeyboardSource* source = nullptr;
  bool started = false;
  InputLibrary library = nullptr;
  InputInterface input = nullptr;
  InputDevice device = nullptr;
  // Holds one object entry per key code. format points into this array, so it has to stay alive
  // for as long as the device uses the format.
  KeyboardObjectFormat objects[256] = {};
  KeyboardDataFormat format{};  // the SDK's c_dfDIKeyboard
  // Every Read writes into this buffer. Byte k belongs to key k, and the tests expect 0x80 there
  // while the key is held.
  uint8_t state[256] = {};

  void SetUp() override {
    // Object k has offset k, so key k lands in byte k of the state, and its type carries k above
    // the flag bits. For example, k = 74 gives offset 74 and type kKeyObjectType + 18944 (74 <<
    // 8).
    for (uint32_t k = 0; k < 256; ++k) {
      objects[k] = KeyboardObjectFormat{&kGuidKey, k, kKeyObjectType + (k << 8), 0};
    }
    // Gives the sizes of the format and of one object, then the flags, then 256 and 256, matching
    // the 256-byte state and the 256 objects.
    format = KeyboardDataFormat{
        sizeof(KeyboardDataFormat), sizeof(KeyboardObjectFormat), DIDF_RELAXIS, 256, 256, objects};
    std::string whyNot;
    // A binding that cannot run here skips the test instead of failing it. started stays false, so
    // TearDown never stops a binding that never started.
    if (!StartKeyboardBinding(&binding, &whyNot)) GTEST_SKIP() << whyNot;
    started = true;
    source = binding.source;
  }
  // Releases in reverse order of making: the device is unacquired before it is released, then the
  // interface, then the library. The binding stops last, because StopKeyboardBinding expects the
  // test's own objects to be gone.
  void TearDown() override {
    if (device) {
      source->Unacquire(device);
      source->ReleaseDevice(device);
    }
    if (input) source->ReleaseInput(input);
    if (library) source->FreeInputLibrary(library);
    if (started) StopKeyboardBinding();
  }

  // Loads DirectInput and makes the system keyboard with its format, cooperating
  // with the binding's window, as the saver does.
  void MakeDevice() {
    // Each step asserts, so a failure returns from MakeDevice at once. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test too, and TearDown frees what was made up to that
    // point.
    library = source->LoadInputLibrary("DINPUT.DLL");
    ASSERT_NE(library, nullptr);
    InputEntry entry = source->FindInputEntry(library, "DirectInputCreateEx");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(source->CreateInput(entry, kDirectInputVersion, kIidDirectInput7A, &input), kInputOk);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(source->CreateDevice(input, kGuidSysKeyboard, kIidDirectInputDevice7A, &device),
              kInputOk);
    ASSERT_NE(device, nullptr);
    // The format has to be set before acquiring; without it both Acquire and reads fail, as the
    // second test checks.
    ASSERT_EQ(source->SetDataFormat(device, &format), kInputOk);
    ASSERT_EQ(source->SetCooperativeLevel(device, binding.window, kCooperation), kInputOk);
  }

  // Always asks for sizeof state, exactly 256 bytes, the only size the format accepts.
  int32_t Read() { return source->GetDeviceState(device, sizeof state, state); }

  // Reads until the last read's answer and state satisfy done(answer), or the
  // binding's time for a key is up (one read only where it is none).
  bool ReadUntil(const std::function<bool(int32_t)>& done) {
    using Clock = std::chrono::steady_clock;
    // The Scripted binding allows 0 ms, so it reads once and returns false without ever calling
    // LetKeysArrive. X11 allows 3000 ms and DirectInput 10000 ms.
    const auto limit =
        std::chrono::milliseconds(KeyboardTolerancesOf(binding.kind).keyMilliseconds);
    const auto start = Clock::now();
    while (true) {
      // done is checked before the clock, so a first read that satisfies it succeeds even when the
      // limit is zero.
      if (done(Read())) return true;
      if (Clock::now() - start >= limit) return false;
      LetKeysArrive();
    }
  }
  // The read must succeed. A key counts as held only when its byte is exactly 0x80, and as let go
  // for any other value.
  bool ReadUntilHeld(uint8_t key, bool held) {
    return ReadUntil(
        [&](int32_t answer) { return answer == kInputOk && (state[key] == 0x80) == held; });
  }

  // Counts every non-zero byte, not just 0x80, so a stray value anywhere counts as a held key.
  int HeldCount() const {
    int held = 0;
    for (uint8_t s : state) held += s != 0;
    return held;
  }
};
}  // namespace

TEST_F(KeyboardSourceSuite, TheSystemKeyboardIsMadeReadAndReleased) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());
  ASSERT_EQ(source->Acquire(device), kInputOk);

  // Fills the buffer with a non-zero pattern first. A HeldCount of 0 afterwards then proves the
  // read wrote all 256 bytes.
  std::memset(state, 0xAA, sizeof state);
  ASSERT_EQ(Read(), kInputOk);
  EXPECT_EQ(HeldCount(), 0) << "every byte written, and no key held";

  EXPECT_EQ(source->Unacquire(device), kInputOk);
  // Release answers the references left, and 0 means the object is gone. Each handle is set to
  // null so TearDown does not release it a second time.
  EXPECT_EQ(source->ReleaseDevice(device), 0u);
  device = nullptr;
  EXPECT_EQ(source->ReleaseInput(input), 0u);
  input = nullptr;
  EXPECT_TRUE(source->FreeInputLibrary(library));
  library = nullptr;
}

TEST_F(KeyboardSourceSuite, ADeviceWithoutItsFormatIsNeitherAcquiredNorRead) {
  library = source->LoadInputLibrary("DINPUT.DLL");
  ASSERT_NE(library, nullptr);
  InputEntry entry = source->FindInputEntry(library, "DirectInputCreateEx");
  ASSERT_EQ(source->CreateInput(entry, kDirectInputVersion, kIidDirectInput7A, &input), kInputOk);
  ASSERT_EQ(source->CreateDevice(input, kGuidSysKeyboard, kIidDirectInputDevice7A, &device),
            kInputOk);
  ASSERT_EQ(source->SetCooperativeLevel(device, binding.window, kCooperation), kInputOk);

  // The cooperative level is set here, but SetDataFormat never is.
  EXPECT_NE(source->Acquire(device), kInputOk);
  EXPECT_NE(Read(), kInputOk);
}

TEST_F(KeyboardSourceSuite, TheDeviceIsReadOnlyWhileAcquired) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());

  // A device that has been made but not acquired answers kInputNotAcquired, and it answers the
  // same again after Unacquire.
  EXPECT_EQ(Read(), kInputNotAcquired);
  ASSERT_EQ(source->Acquire(device), kInputOk);
  EXPECT_EQ(Read(), kInputOk);
  ASSERT_EQ(source->Unacquire(device), kInputOk);
  EXPECT_EQ(Read(), kInputNotAcquired);
}

TEST_F(KeyboardSourceSuite, AReadOfAnyOtherSizeThanTheFormatsFails) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());
  ASSERT_EQ(source->Acquire(device), kInputOk);
  uint8_t larger[512] = {};

  // 255 is one byte short of the format's 256 and 512 is twice it, and both fail. The right-sized
  // read afterwards shows the failed reads left the device usable.
  EXPECT_NE(source->GetDeviceState(device, 255, larger), kInputOk);
  EXPECT_NE(source->GetDeviceState(device, 512, larger), kInputOk);
  EXPECT_EQ(Read(), kInputOk);
}

TEST_F(KeyboardSourceSuite, HeldKeysAppearUnderTheirDirectInputCodesAndGoWhenLetGo) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());
  ASSERT_EQ(source->Acquire(device), kInputOk);

  ASSERT_TRUE(PressKeys({kEscape}));
  ASSERT_TRUE(ReadUntilHeld(kEscape, true));
  EXPECT_EQ(HeldCount(), 1);
  ASSERT_TRUE(PressKeys({kKeypadMinus, kKeypadPlus}));
  // Waits only for plus, the later of the two keys sent together. Escape and minus are then
  // checked without waiting.
  ASSERT_TRUE(ReadUntilHeld(kKeypadPlus, true));
  EXPECT_EQ(state[kEscape], 0x80);
  EXPECT_EQ(state[kKeypadMinus], 0x80);
  EXPECT_EQ(HeldCount(), 3);

  ASSERT_TRUE(ReleaseKeys({kEscape}));
  ASSERT_TRUE(ReadUntilHeld(kEscape, false));
  EXPECT_EQ(state[kKeypadMinus], 0x80);
  ASSERT_TRUE(ReleaseKeys({kKeypadMinus, kKeypadPlus}));
  // Release is complete only when no byte of the state is non-zero.
  ASSERT_TRUE(ReadUntil([&](int32_t answer) { return answer == kInputOk && HeldCount() == 0; }));
}

TEST_F(KeyboardSourceSuite, TheKeyboardIsNotReadWhileAnotherWindowHasItAndIsOnceItIsBack) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());
  ASSERT_EQ(source->Acquire(device), kInputOk);
  ASSERT_EQ(Read(), kInputOk);

  // Under the foreground cooperative level, the device stops reading once another window has the
  // keyboard. away keeps the failing answer so it can be checked to be kInputNotAcquired in
  // particular.
  ASSERT_TRUE(MoveKeyboardAway());
  int32_t away = kInputOk;
  EXPECT_TRUE(ReadUntil([&](int32_t answer) {
    away = answer;
    return answer != kInputOk;
  }));
  EXPECT_EQ(away, kInputNotAcquired);

  // As the saver does after a failed read: cooperate again and acquire.
  ASSERT_TRUE(BringKeyboardBack());
  // After each failing read, the cooperative level is set and Acquire is called again; their
  // answers are ignored. The wait ends at the first successful read.
  EXPECT_TRUE(ReadUntil([&](int32_t answer) {
    if (answer == kInputOk) return true;
    source->SetCooperativeLevel(device, binding.window, kCooperation);
    source->Acquire(device);
    return false;
  }));
}
