/*
 * Supplies the benchmarks with CPU times, resident memory, the executable's folder and uniform
 * lines of output. The measuring functions exist twice, for Windows and for Linux, with the same
 * units and the same failure values: -1 for a figure, an empty string for a path. The printing
 * half is shared and uses underWine() and affinity() to build a command line that repeats the run
 * under like conditions. CPU times are running totals, so a caller measures a stretch of work by
 * subtracting two readings.
 */
#include "BenchSupport.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <X11/Xlib.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace bench {

#ifdef _WIN32

// FILETIME durations count 100 ns steps.
static double toSeconds(const FILETIME& t)
{
    // The two halves form one 64-bit count: a low part of 10,000,000 alone is 1 s, and a high part
    // of 1 alone is 2^32 steps, about 429.5 s.
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
}

double processCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1.0;
    // User and kernel time of all the process's threads together, so with several busy threads it
    // can grow faster than the clock.
    return toSeconds(kernel) + toSeconds(user);
}

double threadCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return -1.0;
    // The calling thread only: work handed to other threads does not show here.
    return toSeconds(kernel) + toSeconds(user);
}

bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and Windows' own does not. The module handle is borrowed,
    // so there is nothing to release.
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

long residentKiB()
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

std::string executableFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    const size_t slash = s.find_last_of("\\/");
    // The separator is kept, so a file name can be appended directly: C:\bench\run.exe gives
    // C:\bench\. A failed call has length 0 and ends as an empty string.
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// "taskset -c 0,1 " when the process may run on fewer processors than the system has (Wine
// hands the Linux affinity through).
static std::string affinity()
{
    DWORD_PTR processMask = 0, systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) || processMask == systemMask)
        return std::string();
    std::string list;
    for (int cpu = 0; cpu < static_cast<int>(8 * sizeof(DWORD_PTR)); ++cpu) {
        // Bit n of the mask stands for processor n: a mask of 0x5 gives "taskset -c 0,2 ".
        if (processMask & (static_cast<DWORD_PTR>(1) << cpu)) {
            if (!list.empty())
                list += ',';
            list += std::to_string(cpu);
        }
    }
    return "taskset -c " + list + " ";
}

void keepDisplayOpen() {}

#else

double processCpuSeconds()
{
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1.0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double threadCpuSeconds()
{
    rusage usage;
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return -1.0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

bool underWine()
{
    return false;
}

long residentKiB()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    if (got != 2)
        return -1;
    // The second field of statm counts resident pages: with 4096-byte pages, 2560 of them are 2560
    // * 4 = 10240 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string executableFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    // readlink adds no terminating zero, so the string is built from the returned length.
    std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/') + 1);
}

void keepDisplayOpen()
{
    // Opened on the first call and held until the process ends. By default an X server resets when
    // its last client leaves; this connection keeps that from happening when a benchmark closes
    // its window.
    static Display* held = XOpenDisplay(nullptr);
    (void)held;
}

// "taskset -c 0,1 " when the process may run on fewer CPUs than the machine has.
static std::string affinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::string();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // A process allowed on all the online CPUs needs no prefix.
    if (CPU_COUNT(&set) >= online)
        return std::string();
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            if (!list.empty())
                list += ',';
            list += std::to_string(cpu);
        }
    }
    return "taskset -c " + list + " ";
}

#endif

std::string reproduceCommand(int argc, char** argv)
{
    std::string line;
    // Settings that change how Mesa renders are repeated only where the run had them, for example
    // "LP_NUM_THREADS=2 ".
    for (const char* name : {"LP_NUM_THREADS", "MESA_SHADER_CACHE_DISABLE", "GALLIUM_DRIVER"}) {
        if (const char* value = std::getenv(name)) {
            line += name;
            line += '=';
            line += value;
            line += ' ';
        }
    }
    // Ahead of xvfb-run and wine, so that the X server and the program both inherit the CPU limit.
    line += affinity();
    // Under Wine there is always an X server; natively only when the run had one (a program
    // that can draw through surfaceless EGL may have run without).
    if (underWine())
        line += "WINEPREFIX=/tmp/bench-wineprefix WINEDEBUG=-all xvfb-run -a -s '-screen 0 1920x1080x24' wine ";
    else if (std::getenv("DISPLAY"))
        line += "xvfb-run -a -s '-screen 0 1920x1080x24' ";
    for (int i = 0; i < argc; ++i) {
        if (i)
            line += ' ';
        std::string arg = argv[i];
        // Wine hands over the program as Z:\path\prog.exe: show the path the shell knows.
        if (i == 0 && underWine() && arg.size() > 2 && (arg[0] == 'Z' || arg[0] == 'z') && arg[1] == ':') {
            // Wine maps Z: to the root of the Unix file system by default, so dropping the two
            // characters and turning the slashes makes Z:\tmp\run.exe into /tmp/run.exe.
            arg = arg.substr(2);
            for (char& c : arg)
                if (c == '\\')
                    c = '/';
        }
        line += arg;
    }
    return line;
}

void printHeader(const char* name, const char* what, int argc, char** argv)
{
    std::printf("== %s: %s\n", name, what);
    std::printf("command: %s\n", reproduceCommand(argc, argv).c_str());
    // Output to a pipe or file is buffered: flushing after each line keeps what was printed if the
    // benchmark later crashes.
    std::fflush(stdout);
}

// The caller decides pass; goal is only text for the reader and is not compared with value.
void printResult(const char* figure, double value, const char* unit, const char* goal, bool pass)
{
    std::printf("result  %-44s %12.4f %-8s goal %-14s %s\n", figure, value, unit, goal, pass ? "PASS" : "FAIL");
    std::fflush(stdout);
}

// For figures without a goal. The columns line up with those of printResult().
void printInfo(const char* figure, double value, const char* unit)
{
    std::printf("figure  %-44s %12.4f %s\n", figure, value, unit);
    std::fflush(stdout);
}

} // namespace bench
