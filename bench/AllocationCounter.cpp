/*
 * Replaces malloc and its relatives so that, between start() and stop(), an allocation adds to a
 * total for its kind of thread and to the tally of its call stack before glibc serves it. stop()
 * turns the kept addresses into files and offsets in resolved, whose entries run parallel to
 * stacks. origins() and printStacks() read both, so they need a stop() after the last start(). The
 * hook can run on several threads at once: the totals are atomic and the stack table is guarded by
 * a mutex.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

extern "C" {
// The hooks must use these glibc entry points: a call to malloc from the replacement malloc would
// recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace bench {
namespace alloc {

namespace {

// Of a deeper stack the innermost 28 frames are kept, so two stacks that differ only further out
// share one entry.
constexpr int kDepth = 28;
constexpr int kMaxStacks = 256;

struct Stack {
    void* frames[kDepth];
    int depth;
    std::size_t count;
    bool mainThread;
};

std::atomic<bool> counting{false};
pthread_t countingThread;
std::atomic<std::size_t> mainCount{0};
std::atomic<std::size_t> otherCount{0};

// Stacks are kept in static storage: the hook must not allocate.
Stack stacks[kMaxStacks];
int stackCount = 0;
std::size_t droppedStacks = 0;
pthread_mutex_t stacksLock = PTHREAD_MUTEX_INITIALIZER;

// Per thread, so that one thread inside the hook does not hide the allocations of another. Without
// it, an allocation made by backtrace() would enter record() again.
thread_local bool inHook = false;

void record()
{
    if (!counting.load(std::memory_order_relaxed) || inHook)
        return;
    inHook = true;
    const bool isMain = pthread_equal(pthread_self(), countingThread);
    (isMain ? mainCount : otherCount).fetch_add(1, std::memory_order_relaxed);

    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    // The stack is taken before the lock, so threads hold each other up only for the search and
    // the insert.
    pthread_mutex_lock(&stacksLock);
    bool found = false;
    for (int i = 0; i < stackCount && !found; ++i) {
        // Only the first depth entries of frames are filled, so the depths are compared first and
        // memcmp stops there. The same stack on the main thread and on another makes two entries.
        if (stacks[i].depth == depth && stacks[i].mainThread == isMain &&
            std::memcmp(stacks[i].frames, frames, sizeof(void*) * static_cast<size_t>(depth)) == 0) {
            ++stacks[i].count;
            found = true;
        }
    }
    if (!found) {
        if (stackCount < kMaxStacks) {
            Stack& s = stacks[stackCount++];
            std::memcpy(s.frames, frames, sizeof(void*) * static_cast<size_t>(depth));
            s.depth = depth;
            s.count = 1;
            s.mainThread = isMain;
        } else {
            // With the table full the allocation is still in mainCount or otherCount, but
            // origins() cannot attribute it.
            ++droppedStacks;
        }
    }
    pthread_mutex_unlock(&stacksLock);
    inHook = false;
}

} // namespace

void start()
{
    // backtrace() loads the unwinder on its first call, which allocates: do that now.
    void* warm[4];
    backtrace(warm, 4);
    countingThread = pthread_self();
    mainCount = 0;
    otherCount = 0;
    stackCount = 0;
    droppedStacks = 0;
    // Must stay last: from here on a malloc on any thread reads countingThread and adds to the
    // tallies reset above.
    counting = true;
}

namespace {

// A frame as a file and an offset in it, taken while the libraries are loaded: by the time the
// stacks are printed the GL driver may have been unloaded with the window.
struct Frame {
    std::string file;
    uintptr_t offset = 0;
    bool ours = false;
    bool runtime = false;
};
// resolved[i] describes stacks[i], without its first two frames.
std::vector<std::vector<Frame>> resolved;

// Matches the start of the file name, so a version suffix does not matter: "/usr/lib/libc.so.6" is
// a runtime, "libcrypto.so.3" is not.
bool isRuntimeFile(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.compare(0, 7, "libc.so") == 0 || name.compare(0, 12, "libstdc++.so") == 0 ||
           name.compare(0, 11, "libgcc_s.so") == 0;
}

void resolveStacks()
{
    // start() is linked into the executable, so a frame whose file has the same load base is ours.
    Dl_info self;
    const void* ourBase = dladdr(reinterpret_cast<void*>(&start), &self) ? self.dli_fbase : nullptr;
    resolved.assign(static_cast<size_t>(stackCount), {});
    for (int i = 0; i < stackCount; ++i) {
        // Frames 0 and 1 are record() and the hook itself.
        for (int f = 2; f < stacks[i].depth; ++f) {
            Frame frame;
            Dl_info info;
            if (dladdr(stacks[i].frames[f], &info) && info.dli_fname) {
                // With a library loaded at 0x7f0000000000, the return address 0x7f0000001235 gives
                // the offset 0x1234, which still means something once the library is gone.
                frame.file = info.dli_fname;
                // Return addresses point after the call: step back one byte to land in it.
                frame.offset = reinterpret_cast<uintptr_t>(stacks[i].frames[f]) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
                frame.ours = info.dli_fbase == ourBase;
                frame.runtime = !frame.ours && isRuntimeFile(frame.file);
            } else {
                // No loaded file holds this address: file stays empty and the absolute address is
                // kept for symbolise() to print.
                frame.offset = reinterpret_cast<uintptr_t>(stacks[i].frames[f]);
            }
            resolved[static_cast<size_t>(i)].push_back(frame);
        }
    }
}

} // namespace

void stop()
{
    // Counting ends first, because resolveStacks() allocates strings and vectors of its own, which
    // would otherwise be recorded into the table it is walking.
    counting = false;
    resolveStacks();
}

std::size_t mainThreadCount()
{
    return mainCount.load();
}

std::size_t otherThreadCount()
{
    return otherCount.load();
}

namespace {

// The first frame outside the runtimes (the caller of malloc or operator new), or -1.
int firstCaller(const std::vector<Frame>& stack)
{
    for (size_t f = 0; f < stack.size(); ++f) {
        // A frame without a file cannot be called ours or a library's, so the search gives up here
        // and isOurs() answers false.
        if (stack[f].file.empty())
            return -1;
        if (!stack[f].runtime)
            return static_cast<int>(f);
    }
    return -1;
}

bool isOurs(const std::vector<Frame>& stack)
{
    const int f = firstCaller(stack);
    return f >= 0 && stack[static_cast<size_t>(f)].ours;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string symbolise(const Frame& frame, bool withLibrary)
{
    char text[4200];
    if (frame.file.empty()) {
        std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(frame.offset));
        return text;
    }
    std::snprintf(text, sizeof text, "addr2line -C -f -p -e '%s' 0x%lx 2>/dev/null", frame.file.c_str(),
                  static_cast<unsigned long>(frame.offset));
    std::string where;
    if (FILE* p = popen(text, "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, p))
            where += line;
        pclose(p);
    }
    while (!where.empty() && where.back() == '\n')
        where.pop_back();
    if (where.empty() || where.compare(0, 2, "??") == 0) {
        std::snprintf(text, sizeof text, "+0x%lx", static_cast<unsigned long>(frame.offset));
        where = text;
    }
    if (withLibrary)
        where += "  [" + baseName(frame.file) + "]";
    return where;
}

void printStack(const std::vector<Frame>& stack)
{
    for (size_t f = 0; f < stack.size(); ++f)
        std::printf("    #%-2zu %s\n", f, symbolise(stack[f], true).c_str());
}

} // namespace

// Sums allocations, not distinct stacks: one stack of ours seen 5 times and two library stacks
// seen 2 and 3 times give 5 and 5. Stacks with no known caller go to libraries.
Origins origins()
{
    Origins o;
    for (int i = 0; i < stackCount; ++i)
        (isOurs(resolved[static_cast<size_t>(i)]) ? o.ours : o.libraries) += stacks[i].count;
    return o;
}

void printStacks(bool all)
{
    for (int i = 0; i < stackCount; ++i) {
        const std::vector<Frame>& stack = resolved[static_cast<size_t>(i)];
        if (!isOurs(stack))
            continue;
        std::printf("our allocation, %zu time(s) on the %s thread:\n", stacks[i].count,
                    stacks[i].mainThread ? "main" : "a driver");
        printStack(stack);
    }
    for (int i = 0; i < stackCount; ++i) {
        const std::vector<Frame>& stack = resolved[static_cast<size_t>(i)];
        if (isOurs(stack))
            continue;
        const int f = firstCaller(stack);
        // The last frame of ours on the way in: the engine call that led into the library.
        std::string entry = "(no frame of ours)";
        // Walks outwards from the allocating frame, so the first hit is our innermost frame. With
        // no known caller the whole stack is searched.
        for (size_t g = f < 0 ? 0 : static_cast<size_t>(f); g < stack.size(); ++g) {
            if (stack[g].ours) {
                entry = symbolise(stack[g], false);
                break;
            }
        }
        std::printf("library allocation, %zu time(s), in %s, reached from %s\n", stacks[i].count,
                    f >= 0 ? baseName(stack[static_cast<size_t>(f)].file).c_str() : "?", entry.c_str());
        if (all)
            printStack(stack);
    }
    if (droppedStacks)
        std::printf("(%zu further allocations on stacks not kept)\n", droppedStacks);
}

} // namespace alloc
} // namespace bench

using bench::alloc::record;

extern "C" {

void* malloc(size_t size)
{
    record();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size)
{
    record();
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size)
{
    // One call counts as one allocation, whether the block grows, shrinks or moves.
    record();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    record();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    record();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    record();
    // The alignment must be a multiple of the pointer size and a power of two: with 8-byte
    // pointers 4 fails the first test, and 24 fails the second, as 24 & 23 is 16.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    // Errors are returned rather than left in errno, and *out is written only on success.
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p)
{
    // Frees are not recorded, so the totals are of allocations made, not of memory still held.
    __libc_free(p);
}

} // extern "C"
