// The keyboard-source seam: the DirectInput 7 calls the keyboard logic makes,
// one method each. DirectInput passes them through; SDL reads its keyboard
// state; tests script snapshots. Installed once at start-up.
#pragma once

#include <cstdint>

#include "runtime/types.h"

// GetDeviceState fills one byte per DirectInput key code; a held key's byte has
// its top bit set.
constexpr int32_t kKeyCount = 256;
constexpr uint8_t kHeld = 0x80;

// Same layout as GUID.
struct InputGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// Same layout as DIOBJECTDATAFORMAT.
struct KeyboardObjectFormat {
  const InputGuid* pguid;
  uint32_t dwOfs;
  uint32_t dwType;
  uint32_t dwFlags;
};

// Same layout as DIDATAFORMAT.
struct KeyboardDataFormat {
  uint32_t dwSize;
  uint32_t dwObjSize;
  uint32_t dwFlags;
  uint32_t dwDataSize;
  uint32_t dwNumObjs;
  KeyboardObjectFormat* rgodf;
};

using InputLibrary = void*;    // the loaded module
using InputEntry = void*;      // DirectInputCreateEx
using InputInterface = void*;  // IDirectInput7A
using InputDevice = void*;     // IDirectInputDevice7A

// Result codes, with the values of DI_OK, DIERR_NOTACQUIRED, DIERR_INPUTLOST, DIERR_GENERIC.
constexpr int32_t kInputOk = 0;
constexpr int32_t kInputNotAcquired = static_cast<int32_t>(0x8007000Cu);
constexpr int32_t kInputLost = static_cast<int32_t>(0x8007001Eu);
constexpr int32_t kInputFailed = static_cast<int32_t>(0x80004005u);

struct KeyboardSource {
  virtual ~KeyboardSource() = default;
  virtual InputLibrary LoadInputLibrary(const char* name) = 0;                    // LoadLibraryA
  virtual InputEntry FindInputEntry(InputLibrary library, const char* name) = 0;  // GetProcAddress
  // DirectInputCreateEx(program instance, version, iid, slot, no outer object).
  virtual int32_t CreateInput(InputEntry entry, uint32_t version, const InputGuid& iid,
                              InputInterface* slot) = 0;
  // IDirectInput7A::CreateDeviceEx(device guid, iid, slot, no outer object).
  virtual int32_t CreateDevice(InputInterface input, const InputGuid& device, const InputGuid& iid,
                               InputDevice* slot) = 0;
  virtual int32_t SetDataFormat(InputDevice device, const KeyboardDataFormat* format) = 0;
  virtual int32_t SetCooperativeLevel(InputDevice device, WindowHandle window, uint32_t flags) = 0;
  virtual int32_t Acquire(InputDevice device) = 0;
  virtual int32_t Unacquire(InputDevice device) = 0;
  virtual int32_t GetDeviceState(InputDevice device, uint32_t size, void* buffer) = 0;
  virtual uint32_t ReleaseDevice(InputDevice device) = 0;
  virtual uint32_t ReleaseInput(InputInterface input) = 0;
  virtual bool FreeInputLibrary(InputLibrary library) = 0;  // FreeLibrary
};

void InstallKeyboardSource(KeyboardSource* source);
KeyboardSource& KeyboardInput();

// The identifiers the keyboard logic hands to the source.
extern const InputGuid kGuidKey;                 // GUID_Key
extern const InputGuid kGuidSysKeyboard;         // GUID_SysKeyboard
extern const InputGuid kIidDirectInput7A;        // IID_IDirectInput7A
extern const InputGuid kIidDirectInputDevice7A;  // IID_IDirectInputDevice7A

constexpr uint32_t kDirectInputVersion = 0x0700;
// DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY.
constexpr uint32_t kKeyboardCooperation = 0x16;
