// Binds the keyboard source to the Wayland seat's keys, by their Linux key
// codes (no keymap is read). The device reads only while its window's surface
// has the keyboard (like DISCL_FOREGROUND) and never grabs it (like
// DISCL_NONEXCLUSIVE); the logo key is not kept from the desktop.
#include "keyboard/wayland/wayland_keyboard.h"

#include <cstring>

#include "window/wayland/wayland_connection.h"
#include "window/wayland/wayland_host.h"

namespace {
struct WaylandKeyboardDevice {
  WindowHandle window;  // the cooperative window
  bool acquired;
  bool formatSet;
};

// The one keyboard, its library and interface: handles only need to be non-null.
struct WaylandKeyboardState {
  int library;
  int entry;
  int input;
  WaylandKeyboardDevice device;
};
WaylandKeyboardState keyboard;

struct WaylandKeyboardSource : KeyboardSource {
  // The connection itself is made by the program before anything else.
  InputLibrary LoadInputLibrary(const char*) override {
    return WaylandConnected() ? &keyboard.library : nullptr;
  }
  InputEntry FindInputEntry(InputLibrary library, const char*) override {
    return library == &keyboard.library ? &keyboard.entry : nullptr;
  }
  int32_t CreateInput(InputEntry entry, uint32_t, const InputGuid&, InputInterface* slot) override {
    if (entry != &keyboard.entry) return kInputFailed;
    *slot = &keyboard.input;
    return kInputOk;
  }
  int32_t CreateDevice(InputInterface input, const InputGuid&, const InputGuid&,
                       InputDevice* slot) override {
    if (input != &keyboard.input) return kInputFailed;
    keyboard.device = {};
    *slot = &keyboard.device;
    return kInputOk;
  }
  int32_t SetDataFormat(InputDevice device, const KeyboardDataFormat* format) override {
    if (device != &keyboard.device || !format || !format->rgodf) return kInputFailed;
    keyboard.device.formatSet = true;
    return kInputOk;
  }
  int32_t SetCooperativeLevel(InputDevice device, WindowHandle window, uint32_t) override {
    if (device != &keyboard.device) return kInputFailed;
    keyboard.device.window = window;
    return kInputOk;
  }
  int32_t Acquire(InputDevice device) override {
    if (device != &keyboard.device || !keyboard.device.formatSet) return kInputFailed;
    keyboard.device.acquired = true;
    return kInputOk;
  }
  int32_t Unacquire(InputDevice device) override {
    if (device != &keyboard.device) return kInputFailed;
    keyboard.device.acquired = false;
    return kInputOk;
  }
  int32_t GetDeviceState(InputDevice device, uint32_t size, void* buffer) override {
    if (device != &keyboard.device || size != kKeyCount) return kInputFailed;
    if (!keyboard.device.acquired) return kInputNotAcquired;
    // Takes in the keys sent since the last look; window events stay queued for the pump.
    if (!DispatchWaylandEvents()) return kInputLost;
    WaylandSurfaceView view;
    if (!ViewWaylandSurface(keyboard.device.window, &view) ||
        WaylandKeyboardFocus() != view.surface) {
      return kInputNotAcquired;
    }
    auto* state = static_cast<uint8_t*>(buffer);
    std::memset(state, 0, kKeyCount);
    for (uint32_t code = 0; code < kWaylandKeyCodes; ++code) {
      if (!WaylandKeyHeld(code)) continue;
      if (uint8_t key = DirectInputCodeOfLinuxKey(code)) state[key] = kHeld;
    }
    ForgetWaylandKeyPresses();
    return kInputOk;
  }
  uint32_t ReleaseDevice(InputDevice device) override {
    if (device == &keyboard.device) keyboard.device = {};
    return 0;
  }
  uint32_t ReleaseInput(InputInterface) override { return 0; }
  bool FreeInputLibrary(InputLibrary library) override { return library == &keyboard.library; }
};

WaylandKeyboardSource source;
}  // namespace

KeyboardSource* WaylandKeyboard() {
  return &source;
}
