#pragma once

// The Unix socket that carries the command-line control: DISPLAY.sock (mode 0600) in the runtime
// folder (RuntimeFolder.h), beside the lock that makes a second wallpaper for the same user and
// display hand over to the first (InstanceLock.h).
//
// The server also checks every peer's uid with SO_PEERCRED and reads at most one request line of
// kMaxRequestBytes per connection, one read per client per pass of the loop, so that no client
// holds up the frames or the others. It drops a client that is slow to send its line, and closes
// each one once it is answered.

#include <chrono>
#include <string>
#include <vector>

#include "InstanceLock.h"

class ControlTarget;

class ControlServer {
public:
    ControlServer() = default;
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;
    ~ControlServer();

    enum class Start { Listening, AlreadyRunning, Failed };
    // Takes the display's lock and listens; AlreadyRunning when another wallpaper holds the lock.
    // The socket's path is checked first, so that a path too long leaves nothing behind.
    Start start(const std::string& display, std::string& error);
    // Lets the lock go and stops listening, as if never started.
    void stop();

    // File descriptors to poll for reading: the listening socket and the clients.
    void pollFds(std::vector<int>& fds) const;
    // Accepts, reads and answers without blocking; each client gets one read. Clients that have
    // not sent a whole request within the time limit are dropped.
    void serve(ControlTarget& target);
    // How long poll() may sleep before a client's time limit runs out; -1 for no limit.
    int timeoutMs() const;

private:
    struct Client {
        int fd = -1;
        std::string request;
        std::chrono::steady_clock::time_point deadline;
    };
    void accept();
    void serveClients(ControlTarget& target, std::size_t first);  // from the client at first on
    bool read(Client& client, ControlTarget& target);  // false when the client is answered or gone
    void reply(Client& client, const std::string& text);
    void hangUp(Client& client);

    InstanceLock _lock;
    int _listenFd = -1;
    std::string _socketPath;
    std::vector<Client> _clients;
};

// Sends one request to the wallpaper running on display and returns its whole reply. Exit codes
// for the command line: kNotRunning when nothing listens, kBrokenSocket when the exchange fails
// midway.
constexpr int kNotRunning = 3;
constexpr int kBrokenSocket = 4;
int sendControlRequest(const std::string& display, const std::string& request, std::string& reply,
                       std::string& error);
