/*
 * Starts an Xvfb child on construction, reads the display number it reports over a pipe and keeps
 * it as a display name, which stays empty if that fails; destruction ends the child.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

// An X server for one test process (Xvfb, 1920 x 600, no window manager), on the display it
// picks itself.
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // The pipe is made without close-on-exec, so this descriptor number stays valid in the
        // child.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x600x24", "-nolisten", "tcp",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Must come before the read: while the parent holds a write end, a child that exits
        // silently would never produce end of file.
        close(fds[1]);
        char number[16] = {};
        ssize_t got = 0;
        for (ssize_t n; got < 15 && (n = read(fds[0], number + got, 15 - got)) > 0;) {
            got += n;
            if (number[got - 1] == '\n')
                break;
        }
        close(fds[0]);
        // Drops the newline: "99\n" gives got = 3 and ":99".
        if (got > 1)
            _name = ":" + std::string(number, static_cast<std::size_t>(got - 1));
    }
    ~Xvfb()
    {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            // Reaps the child, so no zombie stays behind.
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
};
