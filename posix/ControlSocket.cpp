#include "ControlSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "RuntimeFolder.h"
#include "control/ControlProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxClients = 8;
constexpr auto kClientTimeLimit = std::chrono::seconds(2);
// What an answered client may still have queued that is read before its socket is closed: a
// close with unread bytes resets the connection, and the reset could cost the client its reply.
constexpr std::size_t kDrainBytes = 16 * 1024;
constexpr int kReplyTimeLimitSeconds = 5;

bool socketAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

ControlServer::~ControlServer()
{
    stop();
}

void ControlServer::stop()
{
    for (Client& client : _clients)
        close(client.fd);
    _clients.clear();
    if (_listenFd >= 0) {
        close(_listenFd);
        unlink(_socketPath.c_str());
    }
    _listenFd = -1;
    _lock.release();
}

ControlServer::Start ControlServer::start(const std::string& display, std::string& error)
{
    const std::string folder = runtimeFolderPath(error);
    if (folder.empty())
        return Start::Failed;
    const std::string socketPath = folder + "/" + displayFileName(display) + ".sock";
    sockaddr_un address;
    if (!socketAddress(socketPath, address)) {
        error = "the socket path " + socketPath + " is too long (" + std::to_string(socketPath.size()) +
                " bytes, at most " + std::to_string(sizeof address.sun_path - 1) + ")";
        return Start::Failed;
    }

    switch (_lock.take(display, error)) {
    case InstanceLock::Take::HeldElsewhere:
        return Start::AlreadyRunning;
    case InstanceLock::Take::Failed:
        return Start::Failed;
    case InstanceLock::Take::Taken:
        break;
    }

    // Whatever is at the socket's path is left by a wallpaper that died (we hold the lock), or put
    // there by hand in our private folder; only a folder cannot simply be taken away.
    _socketPath = socketPath;
    struct stat there;
    if (lstat(_socketPath.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
        error = "cannot listen on " + _socketPath + ": a folder is in the way";
        return Start::Failed;
    }
    unlink(_socketPath.c_str());
    _listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_listenFd < 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return Start::Failed;
    }
    const mode_t oldMask = umask(077);
    const int bound = bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(oldMask);
    if (bound != 0 || chmod(_socketPath.c_str(), 0600) != 0 || listen(_listenFd, 32) != 0) {
        error = "cannot listen on " + _socketPath + ": " + std::strerror(errno);
        return Start::Failed;
    }
    _clients.reserve(kMaxClients);
    return Start::Listening;
}

void ControlServer::pollFds(std::vector<int>& fds) const
{
    // At capacity the listening socket is left alone: newcomers wait in its backlog.
    if (_listenFd >= 0 && _clients.size() < kMaxClients)
        fds.push_back(_listenFd);
    for (const Client& client : _clients)
        fds.push_back(client.fd);
}

int ControlServer::timeoutMs() const
{
    if (_clients.empty())
        return -1;
    Clock::time_point first = _clients.front().deadline;
    for (const Client& client : _clients)
        first = std::min(first, client.deadline);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left) + 1);
}

void ControlServer::accept()
{
    while (_clients.size() < kMaxClients) {
        const int fd = accept4(_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ucred peer{};
        socklen_t size = sizeof peer;
        // The folder is private already; the uid check also covers a socket handed around by fd.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
            close(fd);
            continue;
        }
        _clients.push_back(Client{fd, std::string(), Clock::now() + kClientTimeLimit});
    }
}

void ControlServer::serve(ControlTarget& target)
{
    // Clients that are done make room before newcomers are let in.
    serveClients(target, 0);
    if (_listenFd >= 0 && _clients.size() < kMaxClients) {
        const std::size_t before = _clients.size();
        accept();
        serveClients(target, before);
    }
}

void ControlServer::serveClients(ControlTarget& target, std::size_t first)
{
    const Clock::time_point now = Clock::now();
    for (std::size_t i = first; i < _clients.size();) {
        Client& client = _clients[i];
        bool done = !read(client, target);
        if (!done && now >= client.deadline) {
            reply(client, "error no request within the time limit\n");
            done = true;
        }
        if (done) {
            hangUp(client);
            _clients.erase(_clients.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool ControlServer::read(Client& client, ControlTarget& target)
{
    // One read a pass, and never past the longest request: a client that streams bytes gets no
    // more of the loop than one that sends its line and waits.
    char buffer[kMaxRequestBytes];
    const ssize_t n = recv(client.fd, buffer, sizeof buffer - client.request.size(), 0);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) {
        // The client closed its side without a newline: what it sent is its request.
        if (!client.request.empty())
            reply(client, handleControlRequest(client.request, target));
        return false;
    }
    client.request.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = client.request.find('\n');
    if (end != std::string::npos)
        reply(client, handleControlRequest(std::string_view(client.request).substr(0, end), target));
    else if (client.request.size() >= kMaxRequestBytes)
        reply(client, "error request too long\n");
    else
        return true;
    return false;
}

void ControlServer::reply(Client& client, const std::string& text)
{
    // Replies are a few hundred bytes, well within an empty socket buffer; a client that does
    // not read them loses them rather than stalling the wallpaper.
    send(client.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(client.fd, SHUT_WR);
}

void ControlServer::hangUp(Client& client)
{
    // What the client sent after its line and has already queued is dropped, so that the close
    // ends the connection as a hang-up; one that keeps sending beyond that gets a reset.
    char buffer[4096];
    for (std::size_t drained = 0; drained < kDrainBytes;) {
        const ssize_t n = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        drained += static_cast<std::size_t>(n);
    }
    close(client.fd);
    client.fd = -1;
}

int sendControlRequest(const std::string& display, const std::string& request, std::string& reply,
                       std::string& error)
{
    const std::string notRunning = "no nimbo-wallpaper is running on " + display;
    const std::string dir = runtimeFolder(false, error);
    if (dir.empty()) {
        if (error.empty())
            error = notRunning;
        return error == notRunning ? kNotRunning : 1;
    }
    sockaddr_un address;
    if (!socketAddress(dir + "/" + displayFileName(display) + ".sock", address)) {
        error = "the socket path is too long";
        return 1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return 1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int e = errno;
        close(fd);
        if (e == ENOENT || e == ECONNREFUSED) {
            error = notRunning;
            return kNotRunning;
        }
        error = "cannot reach the running nimbo-wallpaper: " + std::string(std::strerror(e));
        return kBrokenSocket;
    }
    timeval limit{kReplyTimeLimitSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    const std::string line = request + "\n";
    bool broken = send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size());
    reply.clear();
    char buffer[4096];
    while (!broken) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            broken = true;
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (broken || reply.empty()) {
        error = "the connection to the running nimbo-wallpaper broke";
        return kBrokenSocket;
    }
    return 0;
}
