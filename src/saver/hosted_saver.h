// The saver in a window that another program hands over (XScreenSaver's): it
// takes that window's size and follows it, and ends when asked to stop.
#pragma once

// Runs the saver until Escape is held or a stop is requested. When the display
// (the given window) changes size, the saver starts over at the new size.
void RunSaverFollowingDisplay();

// Asks the loop above to end after the frame under way. Safe in a signal handler.
void RequestSaverStop();
bool SaverStopRequested();
// Forgets a request, for drivers that run the loop more than once.
void ClearSaverStopRequest();

// Turns the system's termination request (SIGTERM) into RequestSaverStop, so
// that the program ends cleanly with exit code 0. POSIX only.
void StopSaverOnTerminate();
