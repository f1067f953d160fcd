// The idle mode (--idle SECONDS): a small process that stays in the background
// and, each time the desktop's idle signal says the user has given no input for
// that long, runs the saver (this program with the other options) as a child,
// and ends it when input comes again.
#pragma once

// The environment variable set in the saver the idle mode starts, so that it
// does not tell the user that only Escape ends it.
constexpr const char* kStartedWhenIdleVariable = "VENNARK_STARTED_WHEN_IDLE";

// Whether the arguments hold --idle (as a whole argument or --idle=SECONDS).
bool AsksForIdleMode(int argc, char** argv);

// The lines of --help that describe the idle mode and its exit codes.
const char* IdleModeUsage();

// Runs the idle mode until SIGTERM, SIGINT or SIGHUP (it then ends its saver
// and dies by that signal) or until its desktop goes away (1). Returns the exit
// code: 0 when another idle mode already runs in this session, 1 when the
// desktop offers no idle signal or goes away, 2 for a mistyped command line.
// Every problem is said in one line on the error output.
int RunIdleMode(int argc, char** argv);
