// A keyboard source that passes every call on to another one (normally the
// scripted keyboard), writes each call down as one line of text, and answers a
// chosen call with a failure instead of passing it on.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "doubles/call_log.h"
#include "keyboard/source.h"

// Calls are written as "LoadInputLibrary DINPUT.DLL", "CreateInput 0x0700 {IID}",
// "SetCooperativeLevel 22", "GetDeviceState 256", "Acquire", ..., failed ones included.
struct RecordingKeyboard : KeyboardSource, CallLog<int32_t> {
  explicit RecordingKeyboard(KeyboardSource* inner);

  // Fail(call, result, after): the call named `call` (CreateInput, CreateDevice, SetDataFormat,
  // SetCooperativeLevel, Acquire, Unacquire or GetDeviceState) answers `result` once, without
  // reaching the inner source, after `after` more calls of that name have been passed on. Several
  // queue. The same for the calls that answer a handle or a yes: LoadInputLibrary and
  // FindInputEntry answer null, FreeInputLibrary false. ReleaseDevice and
  // ReleaseInput answer reference counts, not failures: they are always passed on.
  void Refuse(const std::string& call, int32_t after = 0);

  // What the text leaves out: the last format given to SetDataFormat and the last
  // window given to SetCooperativeLevel (whether or not the call was failed).
  const KeyboardDataFormat* format = nullptr;
  WindowHandle cooperativeWindow = nullptr;

  InputLibrary LoadInputLibrary(const char* name) override;
  InputEntry FindInputEntry(InputLibrary library, const char* name) override;
  int32_t CreateInput(InputEntry entry, uint32_t version, const InputGuid& iid,
                      InputInterface* slot) override;
  int32_t CreateDevice(InputInterface input, const InputGuid& device, const InputGuid& iid,
                       InputDevice* slot) override;
  int32_t SetDataFormat(InputDevice device, const KeyboardDataFormat* format) override;
  int32_t SetCooperativeLevel(InputDevice device, WindowHandle window, uint32_t flags) override;
  int32_t Acquire(InputDevice device) override;
  int32_t Unacquire(InputDevice device) override;
  int32_t GetDeviceState(InputDevice device, uint32_t size, void* buffer) override;
  uint32_t ReleaseDevice(InputDevice device) override;
  uint32_t ReleaseInput(InputInterface input) override;
  bool FreeInputLibrary(InputLibrary library) override;

 private:
  // Writes the call down; true when it is to fail, with the failure's result.
  bool Record(const std::string& name, const std::string& text, int32_t* result);

  KeyboardSource* inner;
};

// "{55728220-D33C-11CF-BFC7-444553540000}"
std::string GuidText(const InputGuid& guid);
