// Binds the keyboard source to SDL's keyboard state. The device reads only while
// its window has the keyboard (like DISCL_FOREGROUND), never grabs it (like
// DISCL_NONEXCLUSIVE); the logo key is not kept from the desktop (no DISCL_NOWINKEY).
#include "keyboard/sdl/sdl_keyboard.h"

#include <cstring>

#include "window/sdl/sdl_window.h"

namespace {
struct SdlKeyboardDevice {
  WindowHandle window;  // the cooperative window
  bool acquired;
  bool formatSet;
  uint64_t pumpsSeen;  // the connection's reads when the state was last taken
};

// The one keyboard, its library and interface: handles only need to be non-null.
struct SdlKeyboardState {
  int library;
  int entry;
  int input;
  SdlKeyboardDevice device;
};
SdlKeyboardState sdl;

struct SdlKeyboardSource : KeyboardSource {
  // SDL itself is started by the window system, which owns the video subsystem.
  InputLibrary LoadInputLibrary(const char*) override { return &sdl.library; }
  InputEntry FindInputEntry(InputLibrary library, const char*) override {
    return library == &sdl.library ? &sdl.entry : nullptr;
  }
  int32_t CreateInput(InputEntry entry, uint32_t, const InputGuid&, InputInterface* slot) override {
    if (entry != &sdl.entry) return kInputFailed;
    *slot = &sdl.input;
    return kInputOk;
  }
  int32_t CreateDevice(InputInterface input, const InputGuid&, const InputGuid&,
                       InputDevice* slot) override {
    if (input != &sdl.input) return kInputFailed;
    sdl.device = {};
    *slot = &sdl.device;
    return kInputOk;
  }
  int32_t SetDataFormat(InputDevice device, const KeyboardDataFormat* format) override {
    if (device != &sdl.device || !format || !format->rgodf) return kInputFailed;
    sdl.device.formatSet = true;
    return kInputOk;
  }
  int32_t SetCooperativeLevel(InputDevice device, WindowHandle window, uint32_t) override {
    if (device != &sdl.device) return kInputFailed;
    sdl.device.window = window;
    return kInputOk;
  }
  int32_t Acquire(InputDevice device) override {
    if (device != &sdl.device || !sdl.device.formatSet) return kInputFailed;
    sdl.device.acquired = true;
    return kInputOk;
  }
  int32_t Unacquire(InputDevice device) override {
    if (device != &sdl.device) return kInputFailed;
    sdl.device.acquired = false;
    return kInputOk;
  }
  int32_t GetDeviceState(InputDevice device, uint32_t size, void* buffer) override {
    if (device != &sdl.device || size != kKeyCount) return kInputFailed;
    if (!sdl.device.acquired) return kInputNotAcquired;
    // Gathers what happened since the last read of the connection, unless the window
    // pump read it since the last look (once a frame is enough); the events stay
    // queued for the window pump.
    if (SdlEventPumps() == sdl.device.pumpsSeen) PumpSdlEvents();
    sdl.device.pumpsSeen = SdlEventPumps();
    SDL_Window* window = SdlWindowOf(sdl.device.window);
    if (!window || SDL_GetKeyboardFocus() != window) return kInputNotAcquired;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    auto* state = static_cast<uint8_t*>(buffer);
    std::memset(state, 0, kKeyCount);
    for (int scancode = 0; scancode < count; ++scancode) {
      if (!keys[scancode]) continue;
      uint8_t code = DirectInputCodeOf(static_cast<SDL_Scancode>(scancode));
      if (code) state[code] = kHeld;
    }
    return kInputOk;
  }
  uint32_t ReleaseDevice(InputDevice device) override {
    if (device == &sdl.device) sdl.device = {};
    return 0;
  }
  uint32_t ReleaseInput(InputInterface) override { return 0; }
  bool FreeInputLibrary(InputLibrary library) override { return library == &sdl.library; }
};

SdlKeyboardSource source;
}  // namespace

KeyboardSource* SdlKeyboard() {
  return &source;
}
