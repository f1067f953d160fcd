// Windows entry: installs the Win32, Direct3D 9 and DirectInput bindings and
// hands the raw command line, less the program's own name, to the program.
#include <windows.h>

#include <string>
#include <vector>

#include "keyboard/dinput/dinput_keyboard.h"
#include "runtime/clocks.h"
#include "saver/command_line.h"
#include "saver/program.h"
#include "screen/device.h"
#include "window/win32/win32_host.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  InstallHostWindowSystem(Win32HostWindows());
  InstallGraphicsDevice(Direct3D9Device());
  InstallKeyboardSource(DirectInputKeyboard());
  InstallSaverClock(Win32Clock());
  std::vector<std::string> tokens = SplitCommandLine(GetCommandLineA());
  if (!tokens.empty()) tokens.erase(tokens.begin());
  ExitProcess(static_cast<UINT>(RunProgram(std::move(tokens))));
}
