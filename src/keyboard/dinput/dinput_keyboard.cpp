// Binds the keyboard source to DirectInput 7, loaded at run time, one call each.
// Provides everything of the seam.
#define DIRECTINPUT_VERSION 0x0700
#include "keyboard/dinput/dinput_keyboard.h"

#include <dinput.h>
#include <windows.h>

namespace {
// These checks tie the seam's mirror types and result codes to the SDK's, so the casts below and
// comparisons against kInputOk and the other result constants stay valid; a mismatch stops the
// build.
static_assert(sizeof(InputGuid) == sizeof(GUID));
static_assert(sizeof(KeyboardObjectFormat) == sizeof(DIOBJECTDATAFORMAT));
static_assert(sizeof(KeyboardDataFormat) == sizeof(DIDATAFORMAT));
// Size alone would not catch padding moving the rgodf pointer, which DirectInput reads at its own
// offset.
static_assert(offsetof(KeyboardDataFormat, rgodf) == offsetof(DIDATAFORMAT, rgodf));
static_assert(kInputOk == DI_OK);
static_assert(kInputNotAcquired == static_cast<int32_t>(DIERR_NOTACQUIRED));
static_assert(kInputLost == static_cast<int32_t>(DIERR_INPUTLOST));
static_assert(kInputFailed == static_cast<int32_t>(DIERR_GENERIC));

using CreateFunction = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);

// Reinterprets the seam's GUID mirror in place as a GUID, which the size check above allows.
const GUID& G(const InputGuid& guid) {
  return reinterpret_cast<const GUID&>(guid);
}
IDirectInput7A* I(InputInterface input) {
  return static_cast<IDirectInput7A*>(input);
}
IDirectInputDevice7A* D(InputDevice device) {
  return static_cast<IDirectInputDevice7A*>(device);
}

// Each override forwards one DirectInput or Win32 call, casting the opaque handles back and
// returning the result unchanged.
struct DirectInputSource : KeyboardSource {
  InputLibrary LoadInputLibrary(const char* name) override { return LoadLibraryA(name); }
  InputEntry FindInputEntry(InputLibrary library, const char* name) override {
    return reinterpret_cast<InputEntry>(GetProcAddress(static_cast<HMODULE>(library), name));
  }
  int32_t CreateInput(InputEntry entry, uint32_t version, const InputGuid& iid,
                      InputInterface* slot) override {
    auto create = reinterpret_cast<CreateFunction>(entry);
    // The program's own module is passed as instance and null as outer object, so the interface is
    // not aggregated.
    return create(GetModuleHandleA(nullptr), version, G(iid), slot, nullptr);
  }
  int32_t CreateDevice(InputInterface input, const InputGuid& device, const InputGuid& iid,
                       InputDevice* slot) override {
    return I(input)->CreateDeviceEx(G(device), G(iid), slot, nullptr);
  }
  int32_t SetDataFormat(InputDevice device, const KeyboardDataFormat* format) override {
    return D(device)->SetDataFormat(reinterpret_cast<const DIDATAFORMAT*>(format));
  }
  int32_t SetCooperativeLevel(InputDevice device, WindowHandle window, uint32_t flags) override {
    return D(device)->SetCooperativeLevel(static_cast<HWND>(window), flags);
  }
  int32_t Acquire(InputDevice device) override { return D(device)->Acquire(); }
  int32_t Unacquire(InputDevice device) override { return D(device)->Unacquire(); }
  int32_t GetDeviceState(InputDevice device, uint32_t size, void* buffer) override {
    return D(device)->GetDeviceState(size, buffer);
  }
  uint32_t ReleaseDevice(InputDevice device) override { return D(device)->Release(); }
  uint32_t ReleaseInput(InputInterface input) override { return I(input)->Release(); }
  bool FreeInputLibrary(InputLibrary library) override {
    // FreeLibrary reports success as nonzero, turned here into true.
    return FreeLibrary(static_cast<HMODULE>(library)) != 0;
  }
};

// One instance serves every caller; it holds no state of its own.
DirectInputSource source;
}  // namespace

KeyboardSource* DirectInputKeyboard() {
  return &source;
}
