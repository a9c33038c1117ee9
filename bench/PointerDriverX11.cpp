/*
 * Forks a child that holds its own X connection and replays the pointer commands it reads from a
 * pipe. Each send writes one fixed-size Command, and serve handles them in order until the pipe
 * closes. That is how finish ends the child, before collecting its exit status.
 */
#include "PointerDriver.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <X11/Xlib.h>

namespace {

struct Command {
    char op;
    int x, y;
};

int serve(int fd)
{
    // XTest is loaded at run time: the benchmark needs no development package beyond Xlib's.
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    Display* display = XOpenDisplay(nullptr);
    if (!lib || !display)
        return 2;
    auto button = reinterpret_cast<int (*)(Display*, unsigned int, int, unsigned long)>(dlsym(lib, "XTestFakeButtonEvent"));
    auto motion = reinterpret_cast<int (*)(Display*, int, int, int, unsigned long)>(dlsym(lib, "XTestFakeMotionEvent"));
    if (!button || !motion)
        return 3;
    Command command;
    while (read(fd, &command, sizeof command) == static_cast<ssize_t>(sizeof command)) {
        if (command.op == 'm')
            motion(display, -1, command.x, command.y, 0);
        else
            button(display, 1, command.op == 'p', 0);
        // Waits until the server has handled the event, instead of leaving it in Xlib's output
        // buffer.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}

} // namespace

bool PointerDriver::start()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    _pid = fork();
    if (_pid < 0)
        return false;
    if (_pid == 0) {
        // While the child kept this write end open, its read would never see end of file and
        // finish would wait forever.
        close(fds[1]);
        _exit(serve(fds[0]));
    }
    close(fds[0]);
    _fd = fds[1];
    return true;
}

void PointerDriver::send(char op, int x, int y)
{
    const Command command{op, x, y};
    if (write(_fd, &command, sizeof command) != static_cast<ssize_t>(sizeof command))
        std::perror("frame_alloc: pointer driver");
}

bool PointerDriver::finish()
{
    close(_fd);
    int status = 0;
    return waitpid(_pid, &status, 0) == _pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
