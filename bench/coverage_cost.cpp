// What watching for covered monitors costs, and how soon drawing may resume, on Windows (run it
// under Wine through bench/wine_bench.sh's prefix, or on a real desktop).
//
//   coverage_cost [--looks N] [--rounds R]
//
// 1. One look at the desktop (every top-level window and monitor through the coverage rule),
//    timed over N looks, and what the 400 ms backstop makes of it as a share of one core.
// 2. From a covering window's going (another process: this program started with --cover) to the
//    watcher saying its monitor is seen again, over R rounds.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "win32/CoverageWatcher.h"

using Clock = std::chrono::steady_clock;

namespace {

int coverForAWhile(int ms)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NimboBenchCover";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"cover", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < static_cast<DWORD>(ms)) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
    DestroyWindow(w);
    return 0;
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

} // namespace

int main(int argc, char** argv)
{
    int looks = 500, rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cover") && i + 1 < argc)
            return coverForAWhile(std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--looks") && i + 1 < argc)
            looks = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
    }
    bench::printHeader("coverage_cost", "the coverage watcher: one look at the desktop, and uncovered to seen", argc, argv);
    std::printf("goal: detection <= 0.5%% of one core while drawing; drawing resumes within 0.5 s of uncovering\n");

    bool hidden = false;
    CoverageWatcher watcher([&](const std::vector<coverage::ScreenRect>&, const std::vector<bool>& h) {
        hidden = !h.empty() && h[0];
    });

    const std::size_t windows = CoverageWatcher::topLevelWindows().size();
    const double cpu0 = bench::threadCpuSeconds();
    const auto start = Clock::now();
    for (int i = 0; i < looks; ++i)
        watcher.evaluate();
    const double wallPerLook = bench::secondsSince(start) / looks;
    const double cpuPerLook = (bench::threadCpuSeconds() - cpu0) / looks;
    bench::printInfo("visible top-level windows looked at", static_cast<double>(windows), "");
    bench::printInfo("one look, wall", wallPerLook * 1e6, "us");
    bench::printInfo("one look, CPU of this thread", cpuPerLook * 1e6, "us");
    const double share = std::max(wallPerLook, cpuPerLook) * (1000.0 / CoverageWatcher::kRecheckMilliseconds) * 100.0;
    bench::printResult("backstop looks, share of one core", share, "% core", "<= 0.5", share <= 0.5);

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::vector<double> latencies;
    for (int round = 0; round < rounds; ++round) {
        std::string command = std::string("\"") + self + "\" --cover 1200";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            std::printf("error: cannot start the covering program\n");
            return 1;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!hidden && Clock::now() < deadline) {
            pump();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        const bool sawHidden = hidden;
        // The window goes right before the process ends; from then on count.
        while (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
            pump();
            MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 5, QS_ALLINPUT);
        }
        const auto gone = Clock::now();
        while (hidden && Clock::now() < deadline + std::chrono::seconds(5)) {
            pump();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        if (!sawHidden || hidden) {
            std::printf("round %d: the covering window was %s\n", round, sawHidden ? "never seen to go" : "never seen");
            continue;
        }
        latencies.push_back(bench::secondsSince(gone) * 1000.0);
    }
    if (latencies.empty())
        return 1;
    std::sort(latencies.begin(), latencies.end());
    bench::printInfo("uncovered to seen, median", latencies[latencies.size() / 2], "ms");
    bench::printResult("uncovered to seen, worst", latencies.back(), "ms", "<= 480", latencies.back() <= 480.0);
    std::printf("(a frame follows within one 1/60 s interval: hidden_cpu measures the run loop's part)\n");
    return 0;
}
