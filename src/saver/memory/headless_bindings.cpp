// Installs the in-memory bindings of every seam at once; each binding file
// says what it provides.
#include "saver/memory/headless_bindings.h"

#include "keyboard/memory/escape_from_sample.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "runtime/memory/virtual_clock.h"
#include "screen/memory/memory_device.h"
#include "window/memory/memory_host.h"

void InstallHeadlessBindings(int32_t width, int32_t height, int64_t escapeFromSample) {
  InstallHostWindowSystem(MemoryHostWindows());
  ResetMemoryHostWindows();
  SetMemoryDisplaySize(width, height);
  InstallGraphicsDevice(MemoryGraphicsDevice());
  ResetMemoryDevice();
  SetMemoryDisplayMode(width, height, D3DFMT_X8R8G8B8);
  ResetScriptedKeyboard();
  InstallKeyboardSource(ScriptedKeyboardWithEscapeFrom(escapeFromSample));
  InstallSaverClock(VirtualClock());
}
