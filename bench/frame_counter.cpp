// Counts the frames that reach the X server, for programs that print nothing of their own
// (game.exe under Wine): every picture a GL program presents under Xvfb is a drawing into the
// screen, which the X Damage extension reports. Optionally reads processes' CPU time over the
// same window from /proc (the program, and the X server that copies each picture to the screen).
//
//   frame_counter [--seconds S] [--warmup W] [--pid PID]...
//
// One damage notification is taken per frame: the counter waits for the screen to become dirty,
// counts, and marks it clean again. libXdamage is loaded at run time (no development package).

#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using Damage = XID;
const int kDamageNotify = 0;
const int kReportNonEmpty = 3;

struct DamageApi {
    Bool (*query)(Display*, int*, int*) = nullptr;
    Damage (*create)(Display*, Drawable, int) = nullptr;
    void (*subtract)(Display*, Damage, XID, XID) = nullptr;

    bool load()
    {
        void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
        if (!lib)
            return false;
        query = reinterpret_cast<decltype(query)>(dlsym(lib, "XDamageQueryExtension"));
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "XDamageCreate"));
        subtract = reinterpret_cast<decltype(subtract)>(dlsym(lib, "XDamageSubtract"));
        return query && create && subtract;
    }
};

// The command name of a process, for the report.
std::string processName(int pid)
{
    std::string name;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
        char buffer[64] = {0};
        if (std::fgets(buffer, sizeof buffer, f))
            name = buffer;
        std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name.empty() ? "?" : name;
}

// utime + stime of a process, in seconds; negative when it cannot be read.
double processCpu(int pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return -1.0;
    char buffer[2048];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return -1.0;
    // After ") " come the fields from state (3rd) on; utime and stime are the 14th and 15th.
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1.0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0, warmup = 2.0;
    std::vector<int> pids;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--warmup"))
            warmup = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pid"))
            pids.push_back(std::atoi(argv[i + 1]));
    }

    DamageApi damage;
    Display* display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0;
    if (!display || !damage.load() || !damage.query(display, &eventBase, &errorBase)) {
        std::printf("error: no X display with the Damage extension\n");
        return 1;
    }
    const Damage screen = damage.create(display, DefaultRootWindow(display), kReportNonEmpty);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    const Clock::time_point countFrom = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(warmup));
    const Clock::time_point countTo = countFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long frames = 0;
    bool counting = false;
    std::vector<double> cpu0(pids.size(), -1.0), cpu1(pids.size(), -1.0);
    auto sample = [&](std::vector<double>& into) {
        for (size_t i = 0; i < pids.size(); ++i)
            into[i] = processCpu(pids[i]);
    };
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (!counting && now >= countFrom) {
            counting = true;
            frames = 0;
            sample(cpu0);
        }
        if (now >= countTo) {
            sample(cpu1);
            break;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + kDamageNotify) {
                if (counting)
                    ++frames;
                damage.subtract(display, screen, None, None);
            }
        }
        XFlush(display);
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 2);
    }
    XCloseDisplay(display);

    std::printf("== frame_counter: frames presented to the X server (Damage on the root window)\n");
    std::printf("command: %s\n", bench::reproduceCommand(argc, argv).c_str());
    bench::printInfo("frames counted", static_cast<double>(frames), "");
    const double fps = frames / seconds;
    bench::printResult("frames per second", fps, "fps", "60 +- 0.5", fps >= 59.5 && fps <= 60.5);
    for (size_t i = 0; i < pids.size(); ++i) {
        if (cpu0[i] < 0.0 || cpu1[i] < 0.0) {
            std::printf("error: cannot read /proc/%d/stat (the process ended?)\n", pids[i]);
            return 1;
        }
        const std::string name = processName(pids[i]);
        bench::printInfo(("CPU seconds of " + name).c_str(), cpu1[i] - cpu0[i], "s");
        bench::printInfo(("CPU of " + name + " per wall second").c_str(), (cpu1[i] - cpu0[i]) / seconds, "core");
    }
    return 0;
}
