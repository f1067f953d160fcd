// The one line that tells someone who started the saver from a terminal how to
// end it, since the mouse and every other key leave it running.
#pragma once

// Prints that line on the error output when that is a terminal; nothing when an
// idle manager or XScreenSaver started the program without one.
void TellHowToLeave();
