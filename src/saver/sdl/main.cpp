// Linux entry: installs the SDL bindings and hands the arguments after the
// program's name to the program.
#include <string>
#include <vector>

#include "keyboard/sdl/sdl_keyboard.h"
#include "saver/clocks.h"
#include "saver/program.h"
#include "screen/device.h"
#include "window/sdl/sdl_host.h"

int main(int argc, char** argv) {
  InstallHostWindowSystem(SdlHostWindows());
  InstallGraphicsDevice(SdlGraphicsDevice());
  InstallKeyboardSource(SdlKeyboard());
  InstallSaverClock(PosixClock());
  std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunProgram(std::move(parameters));
}
