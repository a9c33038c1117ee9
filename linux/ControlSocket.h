#pragma once

// The Unix socket that carries the command-line control, and the lock that makes a second
// wallpaper for the same user and Wayland display hand over to the first.
//
// Both live in $XDG_RUNTIME_DIR/nimbo-wallpaper/ (mode 0700, ours, not a symlink): the lock file
// DISPLAY.lock, held for the life of the wallpaper, and the socket DISPLAY.sock (mode 0600).
// The server also checks every peer's uid with SO_PEERCRED and reads at most one request line of
// kMaxRequestBytes per connection, one read per client per pass of the loop, so that no client
// holds up the frames or the others. It drops a client that is slow to send its line, and closes
// each one once it is answered.

#include <chrono>
#include <string>
#include <vector>

class ControlTarget;

// Where this user's wallpaper for this display keeps its socket; empty with a reason in error.
std::string controlDirectory(std::string& error);
std::string controlName();  // "wayland-0", from WAYLAND_DISPLAY, safe as a file name

class ControlServer {
public:
    ControlServer() = default;
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;
    ~ControlServer();

    enum class Start { Listening, AlreadyRunning, Failed };
    // Takes the lock and listens; AlreadyRunning when another wallpaper holds the lock.
    Start start(std::string& error);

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

    int _lockFd = -1;
    int _listenFd = -1;
    std::string _socketPath;
    std::vector<Client> _clients;
};

// Sends one request to the running wallpaper and returns its whole reply. Exit codes for the
// command line: kNotRunning when nothing listens, kBrokenSocket when the exchange fails midway.
constexpr int kNotRunning = 3;
constexpr int kBrokenSocket = 4;
int sendControlRequest(const std::string& request, std::string& reply, std::string& error);
