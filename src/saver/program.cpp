// The process from start to end: heap and libraries up, settings read from the
// parameters, the saver run, then everything released in reverse order.
#include "saver/program.h"

#include <string>
#include <utility>
#include <vector>

#include "keyboard/keyboard.h"
#include "runtime/heap.h"
#include "saver/command_line.h"
#include "saver/saver.h"
#include "saver/system_services.h"
#include "screen/screen.h"
#include "window/window.h"

int RunProgram(std::vector<std::string> parameters) {
  return RunProgram(std::move(parameters), [] {
    RunSaver();
    return 0;
  });
}

int RunProgram(std::vector<std::string> parameters, int (*runSaver)()) {
  StartProgram(std::move(parameters));
  int status = runSaver();
  EndProgram();
  return status;
}

void StartProgram(std::vector<std::string> parameters) {
  // Whether the heap and the libraries came up is not looked at: a failure
  // shows later as a window or screen that does not open.
  CreateRuntimeHeap();
  InitSystemLibraries();
  InitWindowLibrary();
  SetProgramParameters(std::move(parameters));
  ReadSettingsFromParameters();
}

void EndProgram() {
  // The keyboard and the screen go before the windows they depend on; the
  // heap goes last, taking whatever is still allocated with it. The screen's
  // end step also drops its sprite table, which lives in that heap: nothing
  // may point into it once it is gone.
  EndSaverSystems();
  EndWindowLibrary();
  EndSystemLibraries();
  ClearProgramParameters();
  DestroyRuntimeHeap();
}

void EndSaverSystems() {
  CloseKeyboardInput();
  EndScreenSystem();
}
