// The keyboard: one device, one 256-byte snapshot per frame, and the marks that
// turn two queries of a key (held, then free) into one reported release.
#include "keyboard/keyboard.h"

#include <cstring>

#include "keyboard/source.h"
#include "runtime/heap.h"
#include "screen/screen.h"

namespace {
enum KeyboardStatus : int32_t { StatusNone = 0, StatusReady = 1, StatusAcquired = 2 };

constexpr int32_t kAnyKey = -1;
constexpr int32_t kScannedKeys = 255;  // the any-key forms never look at code 255
constexpr uint32_t DIDF_RELAXIS = 2;
constexpr uint32_t kObjectType = 0x8000000Cu;  // DIDFT_OPTIONAL | DIDFT_BUTTON
constexpr uint32_t kInstanceShift = 8;         // DIDFT_MAKEINSTANCE

struct KeyboardState {
  KeyboardStatus status;
  bool used;
  InputDevice device;
  uint8_t KeyStateTable[kKeyCount];
  uint8_t HeldMarks[kKeyCount];
  KeyboardDataFormat format;
};
KeyboardState keyboard;

// The same format as the SDK's c_dfDIKeyboard: one optional button per key code.
void BuildDataFormat() {
  auto* records =
      static_cast<KeyboardObjectFormat*>(AllocateZeroed(sizeof(KeyboardObjectFormat) * kKeyCount));
  if (records) {
    for (uint32_t k = 0; k < kKeyCount; ++k) {
      records[k] = KeyboardObjectFormat{&kGuidKey, k, kObjectType + (k << kInstanceShift), 0};
    }
  }
  keyboard.format = KeyboardDataFormat{sizeof(KeyboardDataFormat),
                                       sizeof(KeyboardObjectFormat),
                                       DIDF_RELAXIS,
                                       kKeyCount,
                                       kKeyCount,
                                       records};
}

bool IsKeyCode(int32_t key) {
  return key >= 0 && key < kKeyCount;
}

// One key's released-query: held sets the mark, free with the mark set reports.
int32_t QueryRelease(int32_t key) {
  if (keyboard.KeyStateTable[key] & kHeld) {
    keyboard.HeldMarks[key] = 1;
    return 0;
  }
  if (keyboard.HeldMarks[key]) {
    keyboard.HeldMarks[key] = 0;
    return 1;
  }
  return 0;
}
}  // namespace

int32_t InitKeyboardInput() {
  void* input = LoadDirectInput();
  keyboard.used = true;
  if (!input) return 0;
  if (keyboard.status != StatusNone) return 1;
  BuildDataFormat();
  KeyboardSource& source = KeyboardInput();
  if (source.CreateDevice(input, kGuidSysKeyboard, kIidDirectInputDevice7A, &keyboard.device) !=
      kInputOk) {
    return 0;
  }
  if (source.SetDataFormat(keyboard.device, &keyboard.format) != kInputOk) return 0;
  keyboard.status = StatusReady;
  return 1;
}

int32_t SampleKeyboard() {
  // Without a device there is nothing to read.
  if (keyboard.status == StatusNone) return 0;
  KeyboardSource& source = KeyboardInput();
  if (keyboard.status == StatusReady) {
    source.SetCooperativeLevel(keyboard.device, ScreenHostWindow(), kKeyboardCooperation);
    source.Acquire(keyboard.device);
    keyboard.status = StatusAcquired;
  }
  if (source.GetDeviceState(keyboard.device, kKeyCount, keyboard.KeyStateTable) == kInputOk) {
    return 1;
  }
  keyboard.status = StatusReady;
  return 0;
}

int32_t IsKeyDown(int32_t key) {
  if (keyboard.status != StatusAcquired) return 0;
  if (key == kAnyKey) {
    for (int32_t k = 0; k < kScannedKeys; ++k) {
      if (keyboard.KeyStateTable[k] & kHeld) return 1;
    }
    return 0;
  }
  if (!IsKeyCode(key)) return 0;
  return keyboard.KeyStateTable[key] & kHeld;
}

int32_t WasKeyReleased(int32_t key) {
  if (keyboard.status != StatusAcquired) return 0;
  if (key == kAnyKey) {
    // Every mark is refreshed, so the pass never stops at the first release.
    int32_t released = 0;
    for (int32_t k = 0; k < kScannedKeys; ++k) released |= QueryRelease(k);
    return released;
  }
  if (!IsKeyCode(key)) return 0;
  return QueryRelease(key);
}

void CloseKeyboardInput() {
  if (!keyboard.used) return;
  if (keyboard.device) {
    KeyboardSource& source = KeyboardInput();
    source.Unacquire(keyboard.device);
    source.ReleaseDevice(keyboard.device);
  }
  UnloadDirectInput();
  // Nothing is left to read: a sample after this finds no device instead of a released one.
  keyboard = {};
}
