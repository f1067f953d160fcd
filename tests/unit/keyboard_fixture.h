// The keyboard's unit tests run against a recording keyboard source; every test
// starts with no keyboard and the DirectInput interface unloaded.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "fakes/fake_keyboard_source.h"
#include "keyboard/keyboard.h"

using Calls = std::vector<std::string>;

class KeyboardTest : public testing::Test {
 protected:
  FakeKeyboardSource source;

  void SetUp() override { InstallKeyboardSource(&source); }
  void TearDown() override { CloseKeyboardInput(); }

  // Initialised and sampled once with nothing held; the calls so far are dropped.
  void StartKeyboard() {
    ASSERT_EQ(InitKeyboardInput(), 1);
    ASSERT_EQ(SampleKeyboard(), 1);
    source.TakeCalls();
  }

  void HoldOnly(std::initializer_list<int32_t> keys) {
    for (int32_t k = 0; k < 256; ++k) source.Free(k);
    for (int32_t k : keys) source.Hold(k);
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
