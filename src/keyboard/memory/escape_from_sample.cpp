// Binds the keyboard source to the scripted keyboard and holds Escape from the
// N-th read on, counting reads rather than queuing N snapshots ahead.
#include "keyboard/memory/escape_from_sample.h"

#include "keyboard/keyboard.h"
#include "keyboard/memory/scripted_keyboard.h"

namespace {
// Forwards every call to the scripted keyboard unchanged except GetDeviceState, which marks Escape
// held in the caller's buffer once enough reads have been made.
struct EscapeFromSample final : KeyboardSource {
  // 0 turns Escape off; otherwise the read number, counted from 1, on which Escape first appears.
  int64_t escapeFrom = 0;
  int64_t reads = 0;

  KeyboardSource& Inner() { return *ScriptedKeyboard(); }
  InputLibrary LoadInputLibrary(const char* name) override {
    return Inner().LoadInputLibrary(name);
  }
  InputEntry FindInputEntry(InputLibrary library, const char* name) override {
    return Inner().FindInputEntry(library, name);
  }
  int32_t CreateInput(InputEntry entry, uint32_t version, const InputGuid& iid,
                      InputInterface* slot) override {
    return Inner().CreateInput(entry, version, iid, slot);
  }
  int32_t CreateDevice(InputInterface input, const InputGuid& device, const InputGuid& iid,
                       InputDevice* slot) override {
    return Inner().CreateDevice(input, device, iid, slot);
  }
  int32_t SetDataFormat(InputDevice device, const KeyboardDataFormat* format) override {
    return Inner().SetDataFormat(device, format);
  }
  int32_t SetCooperativeLevel(InputDevice device, WindowHandle window, uint32_t flags) override {
    return Inner().SetCooperativeLevel(device, window, flags);
  }
  int32_t Acquire(InputDevice device) override { return Inner().Acquire(device); }
  int32_t Unacquire(InputDevice device) override { return Inner().Unacquire(device); }
  int32_t GetDeviceState(InputDevice device, uint32_t size, void* buffer) override {
    int32_t result = Inner().GetDeviceState(device, size, buffer);
    // Every call is counted, failed ones too: with escapeFrom 3 and reads that succeed, fail,
    // succeed, Escape first shows on the third call.
    ++reads;
    if (result == kInputOk && escapeFrom > 0 && reads >= escapeFrom && size > DIK_ESCAPE_CODE) {
      // Only the delivered copy is changed, not the scripted keyboard's last snapshot, so Escape
      // is added again on each later read rather than stored.
      static_cast<uint8_t*>(buffer)[DIK_ESCAPE_CODE] |= kHeld;
    }
    return result;
  }
  uint32_t ReleaseDevice(InputDevice device) override { return Inner().ReleaseDevice(device); }
  uint32_t ReleaseInput(InputInterface input) override { return Inner().ReleaseInput(input); }
  bool FreeInputLibrary(InputLibrary library) override { return Inner().FreeInputLibrary(library); }
};
EscapeFromSample source;
}  // namespace

KeyboardSource* ScriptedKeyboardWithEscapeFrom(int64_t read) {
  // Setting a new start also restarts the count, so the reads made before this call do not count
  // toward it.
  source.escapeFrom = read;
  source.reads = 0;
  return &source;
}
