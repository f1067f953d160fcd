// The base of the keyboard bindings with one keyboard whose library, entry and
// interface handles only need to be non-null (SDL's, Wayland's): the calls that
// check the handles and note the device's set-up. A binding loads its library
// and reads the keys, starting GetDeviceState with CheckRead.
#pragma once

#include "keyboard/source.h"

struct OneKeyboardSource : KeyboardSource {
  struct Device {
    WindowHandle window;  // the cooperative window
    bool acquired;
    bool formatSet;
  };
  int library = 0;
  int entry = 0;
  int input = 0;
  Device device{};

  InputEntry FindInputEntry(InputLibrary found, const char*) override {
    return found == &library ? &entry : nullptr;
  }
  int32_t CreateInput(InputEntry found, uint32_t, const InputGuid&, InputInterface* slot) override {
    if (found != &entry) return kInputFailed;
    *slot = &input;
    return kInputOk;
  }
  int32_t CreateDevice(InputInterface made, const InputGuid&, const InputGuid&,
                       InputDevice* slot) override {
    if (made != &input) return kInputFailed;
    device = {};
    *slot = &device;
    return kInputOk;
  }
  int32_t SetDataFormat(InputDevice d, const KeyboardDataFormat* format) override {
    if (d != &device || !format || !format->rgodf) return kInputFailed;
    device.formatSet = true;
    return kInputOk;
  }
  int32_t SetCooperativeLevel(InputDevice d, WindowHandle window, uint32_t) override {
    if (d != &device) return kInputFailed;
    device.window = window;
    return kInputOk;
  }
  int32_t Acquire(InputDevice d) override {
    if (d != &device || !device.formatSet) return kInputFailed;
    device.acquired = true;
    return kInputOk;
  }
  int32_t Unacquire(InputDevice d) override {
    if (d != &device) return kInputFailed;
    device.acquired = false;
    return kInputOk;
  }
  // kInputOk where a read of size bytes from d may go on, else what the read returns.
  int32_t CheckRead(InputDevice d, uint32_t size) const {
    if (d != &device || size != kKeyCount) return kInputFailed;
    return device.acquired ? kInputOk : kInputNotAcquired;
  }
  uint32_t ReleaseDevice(InputDevice d) override {
    if (d == &device) device = {};
    return 0;
  }
  uint32_t ReleaseInput(InputInterface) override { return 0; }
  bool FreeInputLibrary(InputLibrary found) override { return found == &library; }
};
