// The keyboard's unit tests run against the scripted keyboard behind a recording
// one; every test starts with no keyboard, no key held and the DirectInput
// interface unloaded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/recording_keyboard.h"
#include "keyboard/keyboard.h"
#include "keyboard/memory/scripted_keyboard.h"

using Calls = std::vector<std::string>;

class KeyboardTest : public testing::Test {
 protected:
  RecordingKeyboard source{ScriptedKeyboard()};
  uint8_t keys[256] = {};  // what every successful read delivers from now on

  void SetUp() override {
    ResetScriptedKeyboard();
    InstallKeyboardSource(&source);
  }
  void TearDown() override {
    CloseKeyboardInput();
    ResetScriptedKeyboard();
  }

  // Initialised and sampled once with nothing held; the calls so far are dropped.
  void StartKeyboard() {
    ASSERT_EQ(InitKeyboardInput(), 1);
    ASSERT_EQ(SampleKeyboard(), 1);
    source.TakeCalls();
  }

  void SetKey(int32_t key, uint8_t state) {
    keys[key] = state;
    HoldScriptedKeys(keys);
  }
  void Hold(int32_t key) { SetKey(key, 0x80); }
  void Free(int32_t key) { SetKey(key, 0); }
  void HoldOnly(const std::vector<int32_t>& held) {
    for (uint8_t& k : keys) k = 0;
    for (int32_t k : held) keys[k] = 0x80;
    HoldScriptedKeys(keys);
  }

  // One frame of the saver's key handling after its pause: "escape", "minus",
  // "plus" or "" for nothing.
  std::string SaverFrame() {
    SampleKeyboard();
    if (IsKeyDown(DIK_ESCAPE_CODE)) return "escape";
    if (WasKeyReleased(DIK_SUBTRACT_CODE)) return "minus";
    if (WasKeyReleased(DIK_ADD_CODE)) return "plus";
    return "";
  }
};
