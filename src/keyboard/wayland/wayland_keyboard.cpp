// Binds the keyboard source to the Wayland seat's keys, by their Linux key
// codes (no keymap is read). The device reads only while its window's surface
// has the keyboard (like DISCL_FOREGROUND) and never grabs it (like
// DISCL_NONEXCLUSIVE); the logo key is not kept from the desktop.
#include "keyboard/wayland/wayland_keyboard.h"

#include <cstring>

#include "keyboard/one_keyboard_source.h"
#include "wayland/wayland_client.h"
#include "window/wayland/wayland_host.h"

namespace {
struct WaylandKeyboardSource : OneKeyboardSource {
  // The connection itself is made by the program before anything else.
  InputLibrary LoadInputLibrary(const char*) override {
    return WaylandConnected() ? &library : nullptr;
  }
  int32_t GetDeviceState(InputDevice d, uint32_t size, void* buffer) override {
    if (int32_t r = CheckRead(d, size)) return r;
    // Takes in the keys sent since the last look; window events stay queued for the pump.
    if (!DispatchWaylandEvents()) return kInputLost;
    WaylandSurfaceView view;
    if (!ViewWaylandSurface(device.window, &view) || WaylandKeyboardFocus() != view.surface) {
      return kInputNotAcquired;
    }
    auto* state = static_cast<uint8_t*>(buffer);
    std::memset(state, 0, kKeyCount);
    for (uint32_t code = 0; code < kWaylandKeyCodes; ++code) {
      if (!WaylandKeyHeldOrTapped(code)) continue;
      if (uint8_t key = DirectInputCodeOfLinuxKey(code)) state[key] = kHeld;
    }
    ForgetWaylandKeyPresses();
    return kInputOk;
  }
};

WaylandKeyboardSource source;
}  // namespace

KeyboardSource* WaylandKeyboard() {
  return &source;
}
