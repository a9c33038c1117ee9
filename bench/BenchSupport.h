#pragma once

// What every benchmark shares: process clocks, resident memory, and the line that says how the
// figures were produced. Figures are printed, never asserted: a benchmark states its goal and
// whether this run met it.

#include <chrono>
#include <cstdio>
#include <string>

namespace bench {

// CPU time of the whole process (every thread, the driver's own included), in seconds.
double processCpuSeconds();
// CPU time of the calling thread alone: the run loop's own work, without the driver's workers.
double threadCpuSeconds();
// Under Wine 8 GetProcessTimes counts Mesa's own threads too: it agrees with the process's
// /proc/<pid>/stat read from outside.
bool underWine();

// Resident set size in KiB; negative where unknown.
long residentKiB();

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The command that reproduces this run: the environment that changes the figures, the CPU
// affinity, the X server wrapper or Wine, and the arguments.
std::string reproduceCommand(int argc, char** argv);
void printHeader(const char* name, const char* what, int argc, char** argv);

// "goal" lines have a fixed shape, so that docs/benchmarks.md can be filled from the output.
void printResult(const char* figure, double value, const char* unit, const char* goal, bool pass);
void printInfo(const char* figure, double value, const char* unit);

// Holds one X connection for the life of the process. An X server resets when its last client
// leaves, and a window opened during that reset fails: a benchmark that closes one GLFW window
// and opens the next would otherwise lose the second now and then. No-op on Windows.
void keepDisplayOpen();

// Path of the running executable's folder, with a trailing separator.
std::string executableFolder();

} // namespace bench
