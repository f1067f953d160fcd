/*
 * Wraps a KeyboardSource so that each override first writes a line into the inherited calls log
 * through Record, then asks the CallLog failure queue whether this call is to fail. A failed call
 * returns at once without reaching the inner source. Otherwise the same arguments go to inner.
 * Handle and bool calls turn a failure into null or false, while the int32_t calls return the
 * queued result itself.
 */
#include "doubles/recording_keyboard.h"

#include <cstdio>

// The data1 field gives eight hex digits, data2 and data3 four each, and the eight data4 bytes two
// each, split after the second byte. The result is 38 characters, so the 40-byte buffer holds it
// with its terminator.
std::string GuidText(const InputGuid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

RecordingKeyboard::RecordingKeyboard(KeyboardSource* inner) : inner(inner) {}

// Queues a failure whose result is 0. The calls that answer null or false ignore that value, and
// the int32_t calls return it unchanged.
void RecordingKeyboard::Refuse(const std::string& call, int32_t after) {
  Fail(call, 0, after);
}

bool RecordingKeyboard::Record(const std::string& name, const std::string& text, int32_t* result) {
  // A call with empty text is logged as the bare name, e.g. "Acquire"; otherwise the name and text
  // are joined by one space.
  calls.push_back(text.empty() ? name : name + " " + text);
  return TakeFailure(name, result);
}

InputLibrary RecordingKeyboard::LoadInputLibrary(const char* name) {
  int32_t ignored = 0;
  if (Record("LoadInputLibrary", name, &ignored)) return nullptr;
  return inner->LoadInputLibrary(name);
}

InputEntry RecordingKeyboard::FindInputEntry(InputLibrary library, const char* name) {
  int32_t ignored = 0;
  if (Record("FindInputEntry", name, &ignored)) return nullptr;
  return inner->FindInputEntry(library, name);
}

int32_t RecordingKeyboard::CreateInput(InputEntry entry, uint32_t version, const InputGuid& iid,
                                       InputInterface* slot) {
  // The version gets at least four upper-case hex digits, so 0x800 logs as "0x0800"; even
  // "0xFFFFFFFF" fits the 16-byte buffer.
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(version));
  int32_t result = 0;
  if (Record("CreateInput", std::string(text) + " " + GuidText(iid), &result)) return result;
  return inner->CreateInput(entry, version, iid, slot);
}

int32_t RecordingKeyboard::CreateDevice(InputInterface input, const InputGuid& device,
                                        const InputGuid& iid, InputDevice* slot) {
  int32_t result = 0;
  if (Record("CreateDevice", GuidText(device) + " " + GuidText(iid), &result)) return result;
  return inner->CreateDevice(input, device, iid, slot);
}

int32_t RecordingKeyboard::SetDataFormat(InputDevice device, const KeyboardDataFormat* given) {
  // Stored ahead of the early return so that failed calls keep the value too.
  format = given;
  int32_t result = 0;
  if (Record("SetDataFormat", "", &result)) return result;
  return inner->SetDataFormat(device, given);
}

int32_t RecordingKeyboard::SetCooperativeLevel(InputDevice device, WindowHandle window,
                                               uint32_t flags) {
  cooperativeWindow = window;
  int32_t result = 0;
  if (Record("SetCooperativeLevel", std::to_string(flags), &result)) return result;
  return inner->SetCooperativeLevel(device, window, flags);
}

int32_t RecordingKeyboard::Acquire(InputDevice device) {
  int32_t result = 0;
  if (Record("Acquire", "", &result)) return result;
  return inner->Acquire(device);
}

int32_t RecordingKeyboard::Unacquire(InputDevice device) {
  int32_t result = 0;
  if (Record("Unacquire", "", &result)) return result;
  return inner->Unacquire(device);
}

int32_t RecordingKeyboard::GetDeviceState(InputDevice device, uint32_t size, void* buffer) {
  int32_t result = 0;
  if (Record("GetDeviceState", std::to_string(size), &result)) return result;
  return inner->GetDeviceState(device, size, buffer);
}

uint32_t RecordingKeyboard::ReleaseDevice(InputDevice device) {
  int32_t ignored = 0;
  // Record's answer is dropped, so no queued failure stops this call from reaching inner.
  Record("ReleaseDevice", "", &ignored);
  return inner->ReleaseDevice(device);
}

uint32_t RecordingKeyboard::ReleaseInput(InputInterface input) {
  int32_t ignored = 0;
  Record("ReleaseInput", "", &ignored);
  return inner->ReleaseInput(input);
}

bool RecordingKeyboard::FreeInputLibrary(InputLibrary library) {
  int32_t ignored = 0;
  if (Record("FreeInputLibrary", "", &ignored)) return false;
  return inner->FreeInputLibrary(library);
}
