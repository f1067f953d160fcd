// The process from start to end: runtime up, settings read, saver run, runtime down.
#pragma once

#include <string>
#include <vector>

// Runs the whole program with these parameters (those after the program's name)
// and returns the exit code, always 0. The platform bindings are installed first.
int RunProgram(std::vector<std::string> parameters);
// The same with another saver loop in place of RunSaver; its result is the exit code.
int RunProgram(std::vector<std::string> parameters, int (*runSaver)());

// The program's start: the heap, the system and window libraries, then the
// settings read from these parameters. The platform bindings are installed first.
void StartProgram(std::vector<std::string> parameters);
// The program's end, after the saver is torn down: everything StartProgram and
// the saver brought up is released, the heap last.
void EndProgram();
// The first part of EndProgram: what the saver's set-up brought up (the keyboard
// and the screen) is released, so that a loop may set the saver up again
// before the program ends.
void EndSaverSystems();
