/*
 * Plays the DirectInput keyboard source for keyboard tests. Every call appends a line to calls,
 * and the handles it returns are addresses of its own library, entry, input and device members.
 * Each step can be made to fail through its flag or result field. A successful GetDeviceState
 * copies the keys a test set with Hold and Free.
 */
#include "fakes/fake_keyboard_source.h"

#include <cstdio>
#include <cstring>

std::vector<std::string> FakeKeyboardSource::TakeCalls() {
  std::vector<std::string> taken;
  // Swapping empties calls, so each take returns only what came after the previous one.
  taken.swap(calls);
  return taken;
}

std::vector<std::string> FakeKeyboardSource::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

InputLibrary FakeKeyboardSource::LoadInputLibrary(const char* name) {
  calls.push_back(std::string("LoadInputLibrary ") + name);
  // libraryMissing makes loading answer nullptr, as entryMissing does for FindInputEntry.
  return libraryMissing ? nullptr : &library;
}

InputEntry FakeKeyboardSource::FindInputEntry(InputLibrary, const char* name) {
  calls.push_back(std::string("FindInputEntry ") + name);
  return entryMissing ? nullptr : &entry;
}

int32_t FakeKeyboardSource::CreateInput(InputEntry, uint32_t version, const InputGuid& iid,
                                        InputInterface* slot) {
  char text[16];
  // The version prints as at least four hex digits, e.g. 0x800 as "0x0800"; the GUID is written by
  // GuidText.
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(version));
  calls.push_back(std::string("CreateInput ") + text + " " + GuidText(iid));
  // On failure slot is left untouched.
  if (inputFails) return kInputFailed;
  *slot = &input;
  return kInputOk;
}

int32_t FakeKeyboardSource::CreateDevice(InputInterface, const InputGuid& deviceGuid,
                                         const InputGuid& iid, InputDevice* slot) {
  calls.push_back("CreateDevice " + GuidText(deviceGuid) + " " + GuidText(iid));
  // Any deviceResult other than kInputOk is returned as it is, and slot stays unset.
  if (deviceResult != kInputOk) return deviceResult;
  *slot = &device;
  return kInputOk;
}

int32_t FakeKeyboardSource::SetDataFormat(InputDevice, const KeyboardDataFormat* f) {
  calls.push_back("SetDataFormat");
  // The format is kept even when formatResult reports failure, so tests can inspect what was
  // passed.
  format = f;
  return formatResult;
}

int32_t FakeKeyboardSource::SetCooperativeLevel(InputDevice, WindowHandle window, uint32_t flags) {
  // The window is remembered so tests can check which window the keyboard was tied to.
  calls.push_back("SetCooperativeLevel " + std::to_string(flags));
  cooperativeWindow = window;
  return kInputOk;
}

int32_t FakeKeyboardSource::Acquire(InputDevice) {
  calls.push_back("Acquire");
  return kInputOk;
}

int32_t FakeKeyboardSource::Unacquire(InputDevice) {
  calls.push_back("Unacquire");
  return kInputOk;
}

int32_t FakeKeyboardSource::GetDeviceState(InputDevice, uint32_t size, void* buffer) {
  calls.push_back("GetDeviceState " + std::to_string(size));
  // The buffer is filled only on success; size is only logged.
  if (stateResult == kInputOk) std::memcpy(buffer, keys, sizeof keys);
  return stateResult;
}

uint32_t FakeKeyboardSource::ReleaseDevice(InputDevice) {
  calls.push_back("ReleaseDevice");
  return 0;
}

uint32_t FakeKeyboardSource::ReleaseInput(InputInterface) {
  calls.push_back("ReleaseInput");
  return 0;
}

bool FakeKeyboardSource::FreeInputLibrary(InputLibrary) {
  calls.push_back("FreeInputLibrary");
  return true;
}
