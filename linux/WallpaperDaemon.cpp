#include "WallpaperDaemon.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "LayerSurfaceView.h"
#include "WallpaperBuild.h"
#include "base/Director.h"

namespace {


volatile sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// INT, TERM, HUP (the session or terminal went away) and QUIT end the wallpaper cleanly: exit 0,
// the socket removed. They are blocked except inside ppoll() with waitMask, so one that comes
// just before the wait cannot be slept through, and every pass of the loop reaches that wait. A
// broken pipe (standard error read by a process that has gone) is no reason to end, nor is USR1.
void takeSignals(sigset_t& waitMask)
{
    const int stops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : stops) {
        sigaction(number, &stop, nullptr);
        sigaddset(&blocked, number);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, SIG_IGN);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    for (int number : stops)
        sigdelset(&waitMask, number);
}

} // namespace

WallpaperDaemon::WallpaperDaemon() : _desktop(*this)
{
    _session.setWallpaperMaker(this);
}

WallpaperDaemon::~WallpaperDaemon() = default;

void WallpaperDaemon::outputReady(WaylandOutput& output)
{
    LayerSurfaceView* view = LayerSurfaceView::create(_desktop, output);
    if (view)
        output.monitor = _session.addMonitor(view, output.name);
}

void WallpaperDaemon::outputResized(WaylandOutput& output)
{
    _session.resizeMonitor(output.monitor, static_cast<float>(output.pixelWidth()),
                           static_cast<float>(output.pixelHeight()));
}

void WallpaperDaemon::outputGone(WaylandOutput& output)
{
    _session.removeMonitor(output.monitor);
}

void WallpaperDaemon::frameDue(WaylandOutput& output, bool due)
{
    _session.setPaused(output.monitor, PauseReason::NoFrameDue, !due);
}

cocos2d::Scene* WallpaperDaemon::make(int32_t wallpaper, std::string& problem)
{
    return buildWallpaperScene(wallpaper, problem);
}

void WallpaperDaemon::cannotShow(MonitorId, const std::string& problem)
{
    if (problem == _told)
        return;
    _told = problem;
    std::fprintf(stderr, "nimbo-wallpaper: %s\n", problem.c_str());
}

std::vector<OutputStatus> WallpaperDaemon::outputStatus() const
{
    std::vector<OutputStatus> outputs;
    for (const MonitorStatus& monitor : _session.status())
        outputs.push_back(OutputStatus{monitor.name, monitor.pixelWidth, monitor.pixelHeight, monitor.wallpaper,
                                       monitor.drawing(), monitor.failed(), monitor.framesDrawn});
    return outputs;
}

bool WallpaperDaemon::showWallpaper(int32_t wallpaper, const std::string& name, std::string& problem)
{
    const MonitorId monitor = name.empty() ? kAllMonitors : _session.find(name);
    return (name.empty() || monitor != 0) && _session.show(wallpaper, monitor, &problem);
}

int WallpaperDaemon::run()
{
    sigset_t waitMask;
    takeSignals(waitMask);
    std::string error;
    switch (_control.start(error)) {
    case ControlServer::Start::AlreadyRunning:
        return 0;
    case ControlServer::Start::Failed:
        std::fprintf(stderr, "nimbo-wallpaper: %s\n", error.c_str());
        return 1;
    case ControlServer::Start::Listening:
        break;
    }

    cocos2d::Director::getInstance()->setDisplayStats(false);
    _session.attach();
    _session.show(WallpaperSession::kStartWallpaper);
    if (!_desktop.connect(error)) {
        std::fprintf(stderr, "nimbo-wallpaper: %s\n", error.c_str());
        return 1;
    }

    std::vector<int> controlFds;
    controlFds.reserve(16);
    std::vector<pollfd> fds;
    fds.reserve(16);
    bool lost = false;
    while (!_quit && !stopRequested) {
        _session.drawDueMonitors(WallpaperSession::Clock::now());
        if (!_desktop.flush()) {
            lost = true;
            break;
        }
        controlFds.clear();
        _control.pollFds(controlFds);
        fds.clear();
        fds.push_back(pollfd{_desktop.fd(), POLLIN, 0});
        for (int fd : controlFds)
            fds.push_back(pollfd{fd, POLLIN, 0});
        const int controlMs = _control.timeoutMs();
        long long timeoutUs = _session.microsecondsUntilDue(WallpaperSession::Clock::now());
        if (controlMs >= 0)
            timeoutUs = timeoutUs < 0 ? controlMs * 1000LL : std::min(timeoutUs, controlMs * 1000LL);
        const timespec timeout{static_cast<time_t>(timeoutUs / 1000000), static_cast<long>(timeoutUs % 1000000) * 1000L};
        const int ready = ppoll(fds.data(), fds.size(), timeoutUs < 0 ? nullptr : &timeout, &waitMask);
        const bool readable = ready > 0 && (fds[0].revents & POLLIN);
        if (!_desktop.dispatch(readable) || (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)) && !readable)) {
            lost = true;
            break;
        }
        if (ready < 0 && errno != EINTR) {
            lost = true;
            break;
        }
        bool control = controlFds.size() > 1;  // clients waiting, with time limits to keep
        for (std::size_t i = 1; i < fds.size(); ++i)
            control = control || fds[i].revents != 0;
        if (control)
            _control.serve(*this);
    }
    if (lost) {
        std::fprintf(stderr, "nimbo-wallpaper: lost the connection to the Wayland compositor\n");
        return 1;
    }
    return 0;
}
