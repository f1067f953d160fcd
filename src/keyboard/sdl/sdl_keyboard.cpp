// Binds the keyboard source to SDL's keyboard state. The device reads only while
// its window has the keyboard (like DISCL_FOREGROUND), never grabs it (like
// DISCL_NONEXCLUSIVE); the logo key is not kept from the desktop (no DISCL_NOWINKEY).
#include "keyboard/sdl/sdl_keyboard.h"

#include <cstring>

#include "keyboard/one_keyboard_source.h"
#include "window/sdl/sdl_window.h"

namespace {
struct SdlKeyboardSource : OneKeyboardSource {
  uint64_t pumpsSeen = 0;  // the connection's reads when the keys were last taken

  // SDL itself is started by the window system, which owns the video subsystem.
  InputLibrary LoadInputLibrary(const char*) override { return &library; }
  int32_t CreateDevice(InputInterface made, const InputGuid& type, const InputGuid& instance,
                       InputDevice* slot) override {
    const int32_t r = OneKeyboardSource::CreateDevice(made, type, instance, slot);
    if (r == kInputOk) pumpsSeen = 0;
    return r;
  }
  int32_t GetDeviceState(InputDevice d, uint32_t size, void* buffer) override {
    if (int32_t r = CheckRead(d, size)) return r;
    // Gathers what happened since the last read of the connection, unless the window
    // pump read it since the last look (once a frame is enough); the events stay
    // queued for the window pump.
    if (SdlEventPumps() == pumpsSeen) PumpSdlEvents();
    pumpsSeen = SdlEventPumps();
    SDL_Window* window = SdlWindowOf(device.window);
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
  uint32_t ReleaseDevice(InputDevice d) override {
    if (d == &device) pumpsSeen = 0;
    return OneKeyboardSource::ReleaseDevice(d);
  }
};

SdlKeyboardSource source;
}  // namespace

KeyboardSource* SdlKeyboard() {
  return &source;
}
