// The Windows build's counter: the benchmark is linked with --wrap for malloc, calloc and realloc,
// so every call to them from code linked into the executable (ours, GLFW, the static C++ run-time
// and its operator new) comes here first. Wine's own DLLs and the GL driver behind opengl32 keep
// heaps of their own and are not seen: what is counted is the program's.

#include "AllocationCounter.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
}

namespace bench {
namespace alloc {

void recordAllocation();

namespace {

constexpr int kDepth = 24;
constexpr int kMaxStacks = 256;

struct Stack {
    void* frames[kDepth];
    USHORT depth;
    std::size_t count;
};

std::atomic<bool> counting{false};
DWORD countingThread = 0;
std::atomic<std::size_t> mainCount{0};
std::atomic<std::size_t> otherCount{0};
// Kept in static storage, and only for the counting thread: the hook must not allocate.
Stack stacks[kMaxStacks];
int stackCount = 0;
// The counting thread's alone: MinGW's thread_local asks malloc for its storage, which would call
// the hook again.
bool inHook = false;

void record()
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    if (GetCurrentThreadId() != countingThread) {
        otherCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (inHook)
        return;
    inHook = true;
    mainCount.fetch_add(1, std::memory_order_relaxed);
    void* frames[kDepth];
    const USHORT depth = RtlCaptureStackBackTrace(2, kDepth, frames, nullptr);
    bool found = false;
    for (int i = 0; i < stackCount && !found; ++i) {
        if (stacks[i].depth == depth && std::memcmp(stacks[i].frames, frames, sizeof(void*) * depth) == 0) {
            ++stacks[i].count;
            found = true;
        }
    }
    if (!found && stackCount < kMaxStacks) {
        Stack& s = stacks[stackCount++];
        std::memcpy(s.frames, frames, sizeof(void*) * depth);
        s.depth = depth;
        s.count = 1;
    }
    inHook = false;
}

} // namespace

void recordAllocation()
{
    record();
}

void start()
{
    countingThread = GetCurrentThreadId();
    mainCount = 0;
    otherCount = 0;
    stackCount = 0;
    counting = true;
}

void stop()
{
    counting = false;
}

std::size_t mainThreadCount()
{
    return mainCount.load();
}

std::size_t otherThreadCount()
{
    return otherCount.load();
}

Origins origins()
{
    // Everything seen is the executable's own code.
    Origins o;
    o.ours = mainCount.load();
    return o;
}

void printStacks(bool)
{
    // Offsets into the executable, for x86_64-w64-mingw32-addr2line -e frame_alloc.exe.
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    for (int i = 0; i < stackCount; ++i) {
        std::printf("stack %d, %zu allocations:", i, stacks[i].count);
        for (USHORT f = 0; f < stacks[i].depth; ++f)
            std::printf(" 0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(stacks[i].frames[f]) - base));
        std::printf("\n");
    }
}

} // namespace alloc
} // namespace bench

extern "C" {

void* __wrap_malloc(size_t size)
{
    bench::alloc::recordAllocation();
    return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size)
{
    bench::alloc::recordAllocation();
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* p, size_t size)
{
    bench::alloc::recordAllocation();
    return __real_realloc(p, size);
}

} // extern "C"
