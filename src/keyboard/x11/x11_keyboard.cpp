// Binds the keyboard source to the X11 client's keys, by their X key codes (no
// keymap is read). The device reads only while its window has the keyboard
// (like DISCL_FOREGROUND) and never grabs it (like DISCL_NONEXCLUSIVE); the
// logo key is not kept from the desktop (no DISCL_NOWINKEY).
#include "keyboard/x11/x11_keyboard.h"

#include <cstring>

#include "keyboard/linux_key_codes.h"
#include "keyboard/one_keyboard_source.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"

namespace {
// X key codes start at 8; the evdev code is what is left.
constexpr uint32_t kFirstKeycode = 8;

struct X11KeyboardSource : OneKeyboardSource {
  uint64_t readsSeen = 0;  // the connection's reads when the keys were last taken

  // The connection itself is made by the program before anything else.
  InputLibrary LoadInputLibrary(const char*) override {
    return X11Connected() ? &library : nullptr;
  }
  // Keys pressed before the device was acquired are not its to report.
  int32_t Acquire(InputDevice d) override {
    const int32_t r = OneKeyboardSource::Acquire(d);
    if (r == kInputOk) ForgetX11KeyPresses();
    return r;
  }
  int32_t GetDeviceState(InputDevice d, uint32_t size, void* buffer) override {
    if (int32_t r = CheckRead(d, size)) return r;
    // Takes in the keys sent since the last look, unless the window pump read
    // the connection since then (once a frame is enough); window events stay
    // queued for the pump.
    if (X11EventReads() == readsSeen && !DispatchX11Events()) return kInputLost;
    readsSeen = X11EventReads();
    X11Window* window = X11WindowOf(device.window);
    if (!window || X11KeyboardFocus() != window) return kInputNotAcquired;
    auto* state = static_cast<uint8_t*>(buffer);
    std::memset(state, 0, kKeyCount);
    for (uint32_t keycode = kFirstKeycode; keycode < kX11KeyCodes; ++keycode) {
      if (!X11KeyHeldOrTapped(keycode)) continue;
      if (uint8_t key = DirectInputCodeOfX11Key(keycode)) state[key] = kHeld;
    }
    ForgetX11KeyPresses();
    return kInputOk;
  }
};

X11KeyboardSource source;
}  // namespace

KeyboardSource* X11Keyboard() {
  return &source;
}

uint8_t DirectInputCodeOfX11Key(uint32_t keycode) {
  return keycode < kFirstKeycode ? 0 : DirectInputCodeOfLinuxKey(keycode - kFirstKeycode);
}
