// swap_counter: preloaded into a Wayland client (LD_PRELOAD), counts the frames it hands the
// compositor, per EGL surface, the same way whatever the program is: every return from
// eglSwapBuffers. bench/bare_client_compare.sh reads the counts while the program runs.
//
// SWAP_COUNTER_FILE names the file: up to kSlots records of three native 64-bit words, in the
// order the surfaces first swapped: the surface's handle, its frames, and the CLOCK_REALTIME
// nanoseconds at which its first swap returned (`od -An -v -t u8 -w24 FILE` prints them).
// The file is mapped shared, so a frame costs two stores and no system call.

#include <EGL/egl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kSlots = 16;

struct Slot {
    uint64_t surface;
    uint64_t frames;
    uint64_t firstNs;
};

using SwapBuffers = EGLBoolean (*)(EGLDisplay, EGLSurface);

Slot* slots = nullptr;
bool unavailable = false;
SwapBuffers realSwap = nullptr;

Slot* openSlots()
{
    const char* path = std::getenv("SWAP_COUNTER_FILE");
    const int fd = path ? open(path, O_RDWR | O_CREAT | O_TRUNC, 0644) : -1;
    void* map = MAP_FAILED;
    if (fd >= 0 && ftruncate(fd, kSlots * sizeof(Slot)) == 0)
        map = mmap(nullptr, kSlots * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd >= 0)
        close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<Slot*>(map);
}

void count(EGLSurface surface)
{
    if (!slots && !unavailable) {
        slots = openSlots();
        unavailable = !slots;
    }
    if (!slots)
        return;
    const auto key = reinterpret_cast<uint64_t>(surface);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[i];
        if (slot.surface == 0) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            slot.firstNs = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
            slot.surface = key;
        }
        if (slot.surface == key) {
            ++slot.frames;
            return;
        }
    }
}

} // namespace

extern "C" EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    if (!realSwap)
        realSwap = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    const EGLBoolean swapped = realSwap(display, surface);
    if (swapped)
        count(surface);
    return swapped;
}
