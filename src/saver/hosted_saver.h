// The saver loop of the Linux program: the plain loop, plus what a saver needs
// in a window another program hands over (XScreenSaver's: take its size and
// follow it, end when asked to stop) and what tests and benchmarks of the real
// program ask for (a seed, a frame limit, a frame counter).
#pragma once

#include <cstdint>

struct SaverLoop {
  bool followDisplay = false;  // start over at the display's new size when it changes
  bool seeded = false;         // false: the saver seeds itself from the clock
  uint32_t seed = 0;
  // After this many frames the picture stays until Escape; -1: none. Frames
  // count from the start, and again from 0 after a new display size.
  int64_t frameLimit = -1;
  void (*frameShown)(int64_t frames) = nullptr;  // after every frame, and with 0 at each start
  // Set when the loop ends because no screen or sprite of the display's size
  // could be made (out of memory, or a display the device refuses).
  bool noScreen = false;
  int32_t width = 0, height = 0;  // the display size it last set up for
};

// Runs the saver until Escape is held or a stop is requested. Returns 0, or 1
// when there is no screen to show the rings on (loop->noScreen says so).
int RunSaverLoop(SaverLoop* loop);

// Asks the loop above to end after the frame under way. Safe in a signal handler.
void RequestSaverStop();
bool SaverStopRequested();
// Forgets a request, for drivers that run the loop more than once.
void ClearSaverStopRequest();

// The system's termination requests (SIGTERM, SIGINT; either left alone when
// the program was started with it ignored). Until DeferSaverStopToLoop they
// end the program at once; from then on they become RequestSaverStop, and the
// program ends by the signal after its clean-up (EndByStopSignal), or without
// it when the clean-up takes longer than two seconds. POSIX only.
void StopSaverOnTerminate();
void DeferSaverStopToLoop();
// A descriptor that becomes readable once a stop signal was received, for a
// loop that waits in poll; -1 before StopSaverOnTerminate.
int SaverStopFd();
// Ends the program by the stop signal it received, if any; returns otherwise.
void EndByStopSignal();
