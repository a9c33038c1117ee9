#pragma once

#include <signal.h>

// INT, TERM, HUP (the session or terminal went away) and QUIT end the wallpaper cleanly: exit 0,
// the socket removed. They are blocked except inside the loop's wait, which is given waitMask, so
// one that comes just before the wait cannot be slept through, and every pass of the loop reaches
// that wait. A broken pipe (standard error read by a process that has gone) is no reason to end,
// nor is USR1.
void takeStopSignals(sigset_t& waitMask);
bool stopRequested();
