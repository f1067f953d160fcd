// Binds the keyboard source to a script of snapshots and failures. Reads never
// depend on a window: the script alone says when the device is in front. As a
// real device, it is read only between Acquire and Unacquire.
#include "keyboard/memory/scripted_keyboard.h"

#include <cstring>
#include <deque>

namespace {
// One queued outcome of GetDeviceState: either a failure or a full 256-byte key state.
struct ScriptedRead {
  bool fails;
  uint8_t state[kKeyCount];
};

struct ScriptedKeyboardState {
  std::deque<ScriptedRead> script;
  // The state of the latest delivered snapshot, repeated by every successful read once the script
  // is empty; zero until something is scripted or held.
  uint8_t last[kKeyCount];
  uint32_t cooperation;
  // Counts every GetDeviceState call, including those rejected before the script is reached.
  int32_t reads;
  bool formatSet;
  bool acquired;
  // Only the addresses of these serve, as non-null handles; their values are never read.
  int library, entry, input, device;
};
ScriptedKeyboardState scripted;

struct ScriptedSource : KeyboardSource {
  InputLibrary LoadInputLibrary(const char*) override { return &scripted.library; }
  InputEntry FindInputEntry(InputLibrary, const char*) override { return &scripted.entry; }
  int32_t CreateInput(InputEntry, uint32_t, const InputGuid&, InputInterface* slot) override {
    *slot = &scripted.input;
    return kInputOk;
  }
  int32_t CreateDevice(InputInterface, const InputGuid&, const InputGuid&,
                       InputDevice* slot) override {
    *slot = &scripted.device;
    return kInputOk;
  }
  int32_t SetDataFormat(InputDevice, const KeyboardDataFormat*) override {
    scripted.formatSet = true;
    return kInputOk;
  }
  int32_t SetCooperativeLevel(InputDevice, WindowHandle, uint32_t flags) override {
    scripted.cooperation = flags;
    return kInputOk;
  }
  int32_t Acquire(InputDevice) override {
    // A device has to have its format set before it can be acquired; ReleaseDevice and
    // ResetScriptedKeyboard clear it again.
    if (!scripted.formatSet) return kInputFailed;
    scripted.acquired = true;
    return kInputOk;
  }
  int32_t Unacquire(InputDevice) override {
    scripted.acquired = false;
    return kInputOk;
  }
  int32_t GetDeviceState(InputDevice, uint32_t size, void* buffer) override {
    scripted.reads += 1;
    // The checks come before the script, so a read that is rejected for format, size or
    // acquisition leaves the queued entries for a later read.
    if (!scripted.formatSet || size != kKeyCount) return kInputFailed;
    if (!scripted.acquired) return kInputNotAcquired;
    if (!scripted.script.empty()) {
      ScriptedRead read = scripted.script.front();
      scripted.script.pop_front();
      // A scripted failure is used up but leaves last as it was, so the next read from an empty
      // script repeats the snapshot before the failure.
      if (read.fails) return kInputNotAcquired;
      std::memcpy(scripted.last, read.state, kKeyCount);
    }
    std::memcpy(buffer, scripted.last, kKeyCount);
    return kInputOk;
  }
  uint32_t ReleaseDevice(InputDevice) override {
    scripted.formatSet = false;
    scripted.acquired = false;
    return 0;
  }
  uint32_t ReleaseInput(InputInterface) override { return 0; }
  bool FreeInputLibrary(InputLibrary) override { return true; }
};

ScriptedSource source;
}  // namespace

KeyboardSource* ScriptedKeyboard() {
  return &source;
}

void ScriptKeyboardSnapshot(const uint8_t state[256]) {
  ScriptedRead read{false, {}};
  std::memcpy(read.state, state, kKeyCount);
  scripted.script.push_back(read);
}

void HoldScriptedKeys(const uint8_t state[256]) {
  // Dropping the queue makes this state the next one delivered instead of waiting behind earlier
  // entries.
  scripted.script.clear();
  std::memcpy(scripted.last, state, kKeyCount);
}

void ScriptKeyboardFailure() {
  scripted.script.push_back(ScriptedRead{true, {}});
}

// The handle fields are left alone; nothing depends on their values.
void ResetScriptedKeyboard() {
  scripted.script.clear();
  std::memset(scripted.last, 0, kKeyCount);
  scripted.cooperation = 0;
  scripted.reads = 0;
  scripted.formatSet = false;
  scripted.acquired = false;
}

uint32_t ScriptedKeyboardCooperation() {
  return scripted.cooperation;
}

int32_t ScriptedKeyboardReads() {
  return scripted.reads;
}
