// What each binding may do differently from the others, stated once with its reason.
#pragma once

#include <cstdint>

#include "conformance/keyboard_binding.h"

struct KeyboardTolerances {
  int32_t keyMilliseconds;  // how long a key the user pressed may take to reach a read
};

constexpr KeyboardTolerances KeyboardTolerancesOf(KeyboardBindingKind kind) {
  switch (kind) {
    case KeyboardBindingKind::Scripted:
      return {0};  // the script is the keyboard: the very next read has it
    case KeyboardBindingKind::Sdl:
      return {3000};  // the X server's event reaches SDL's queue when the window is pumped
    case KeyboardBindingKind::DirectInput:
      return {10000};  // Wine passes it through its server and the window's message queue
  }
  return {0};
}
