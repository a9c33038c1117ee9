/*
 * Holds a non-blocking flock through an open descriptor, which the kernel drops when the process
 * ends.
 */
#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "RuntimeFolder.h"

InstanceLock::Take InstanceLock::take(const std::string& display, std::string& error)
{
    release();
    const std::string dir = runtimeFolder(true, error);
    if (dir.empty())
        return Take::Failed;
    const std::string path = dir + "/" + displayFileName(display) + ".lock";
    _fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return Take::Failed;
    }
    if (flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because the close() in release() may overwrite errno.
        const int e = errno;
        release();
        if (e == EWOULDBLOCK)
            return Take::HeldElsewhere;
        error = "cannot lock " + path + ": " + std::strerror(e);
        return Take::Failed;
    }
    return Take::Taken;
}

void InstanceLock::release()
{
    // Closing drops the lock. The file stays: if it were unlinked, two processes could lock
    // different files under one name.
    if (_fd >= 0)
        close(_fd);
    _fd = -1;
}
