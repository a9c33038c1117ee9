#pragma once

#include <chrono>

// How long a view that lost its desktop waits for a shell to come back before the process ends
// (and frees the single-instance mutex). The end-to-end tests build a copy of the program with a
// shorter wait, so that the case fits in a test: only the program's own sources, which each copy
// compiles for itself (AppDelegate.cpp), may read it; the libraries are given the value.
#ifndef NIMBO_SHELL_WAIT_MS
#define NIMBO_SHELL_WAIT_MS 30000
#endif
inline constexpr std::chrono::milliseconds kShellReturnWait{NIMBO_SHELL_WAIT_MS};
