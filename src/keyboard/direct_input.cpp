// The DirectInput interface shared by the input modules: loaded by the first
// user, released when the last one lets go.
#include "keyboard/keyboard.h"
#include "keyboard/source.h"

namespace {
struct SharedDirectInput {
  InputInterface input;
  InputLibrary library;
  int32_t users;
};
SharedDirectInput shared;
}  // namespace

void* LoadDirectInput() {
  KeyboardSource& source = KeyboardInput();
  if (!shared.input) {
    shared.library = source.LoadInputLibrary("DINPUT.DLL");
    if (shared.library) {
      InputEntry create = source.FindInputEntry(shared.library, "DirectInputCreateEx");
      // Only a filled slot counts as success, whatever the result says.
      if (create) source.CreateInput(create, kDirectInputVersion, kIidDirectInput7A, &shared.input);
    }
  }
  shared.users += 1;
  return shared.input;
}

void UnloadDirectInput() {
  shared.users -= 1;
  if (shared.input && shared.users == 0) {
    KeyboardSource& source = KeyboardInput();
    source.ReleaseInput(shared.input);
    source.FreeInputLibrary(shared.library);
    shared.input = nullptr;
  }
}
