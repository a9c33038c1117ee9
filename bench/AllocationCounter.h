#pragma once

// Counts heap allocations by standing in for malloc and its relatives in this executable. On
// Linux every library of the process (libstdc++'s operator new, Mesa, Xlib) calls them through the
// executable's definitions, and glibc's own __libc_* entry points do the work
// (AllocationCounter.cpp); on Windows the executable is linked with --wrap, so what its own code
// allocates is seen (AllocationCounterWin32.cpp).

#include <cstddef>

namespace bench {
namespace alloc {

// Starts and stops counting. Only allocations made while counting are counted and traced.
void start();
void stop();

std::size_t mainThreadCount();   // on the thread that called start()
std::size_t otherThreadCount();  // on any other thread (the driver's workers)

// Where the allocations came from: the first caller outside the C and C++ runtimes is either
// code linked into this executable (the engine, the wallpaper, the benchmark) or a shared
// library (Mesa, Xlib, xcb, GLFW).
struct Origins {
    std::size_t ours = 0;
    std::size_t libraries = 0;
};
Origins origins();

// Prints the distinct stacks seen while counting, symbolised with addr2line: every stack of our
// own allocations in full, and for library allocations, one line per library with the last frame
// of ours that called into it (or every stack in full with all).
void printStacks(bool all);

} // namespace alloc
} // namespace bench
