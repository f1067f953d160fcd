// A keyboard source for the keyboard's unit tests: records the DirectInput calls,
// fails where a test says, and delivers the keys a test holds down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doubles/recording_keyboard.h"
#include "keyboard/source.h"

struct FakeKeyboardSource : KeyboardSource {
  std::vector<std::string> calls;
  uint8_t keys[256] = {};          // what a successful GetDeviceState delivers
  int32_t stateResult = kInputOk;  // what GetDeviceState returns
  bool libraryMissing = false;
  bool entryMissing = false;
  bool inputFails = false;
  int32_t deviceResult = kInputOk;
  int32_t formatResult = kInputOk;
  const KeyboardDataFormat* format = nullptr;  // as given to SetDataFormat
  WindowHandle cooperativeWindow = nullptr;
  int library = 0, entry = 0, input = 0, device = 0;  // their addresses are the handles

  void Hold(int32_t key) { keys[key] = 0x80; }
  void Free(int32_t key) { keys[key] = 0; }
  std::vector<std::string> TakeCalls();
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  InputLibrary LoadInputLibrary(const char* name) override;
  InputEntry FindInputEntry(InputLibrary library, const char* name) override;
  int32_t CreateInput(InputEntry entry, uint32_t version, const InputGuid& iid,
                      InputInterface* slot) override;
  int32_t CreateDevice(InputInterface input, const InputGuid& device, const InputGuid& iid,
                       InputDevice* slot) override;
  int32_t SetDataFormat(InputDevice device, const KeyboardDataFormat* format) override;
  int32_t SetCooperativeLevel(InputDevice device, WindowHandle window, uint32_t flags) override;
  int32_t Acquire(InputDevice device) override;
  int32_t Unacquire(InputDevice device) override;
  int32_t GetDeviceState(InputDevice device, uint32_t size, void* buffer) override;
  uint32_t ReleaseDevice(InputDevice device) override;
  uint32_t ReleaseInput(InputInterface input) override;
  bool FreeInputLibrary(InputLibrary library) override;
};
