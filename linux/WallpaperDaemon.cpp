#include "WallpaperDaemon.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "2d/Scene.h"
#include "LayerSurfaceView.h"
#include "WallpaperBuild.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Renderer.h"

namespace {

constexpr int32_t kFirstWallpaper = 4;  // Solid_Bubbles, as on Windows
constexpr auto kFrameInterval = std::chrono::microseconds(16667);  // at most 60 frames a second
// A surface whose frame callback is this late is hidden or on a sleeping output.
constexpr auto kPausedAfter = std::chrono::milliseconds(250);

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

struct WallpaperDaemon::Place {
    WaylandOutput* output = nullptr;
    LayerSurfaceView* view = nullptr;  // held by the surface set
    int32_t wallpaper = -1;
    // Why the output shows nothing: its first wallpaper could not be shown. Empty once one is.
    std::string problem;
    // Frames are due on a grid of 1/60 s steps, as in the engine's run loop: a frame callback
    // that comes a little before its step waits for it, and one that comes a little after does
    // not push the steps after it back, so a 60 Hz compositor gets every one of its frames.
    Clock::time_point nextDue{};
};

WallpaperDaemon::WallpaperDaemon() : _desktop(*this)
{
    _places.reserve(8);
}

WallpaperDaemon::~WallpaperDaemon()
{
    _surfaces.detach();
}

WallpaperDaemon::Place* WallpaperDaemon::placeOf(const WaylandOutput& output) const
{
    return static_cast<Place*>(output.user);
}

std::size_t WallpaperDaemon::surfaceIndex(const Place& place)
{
    const Surface* surface = _surfaces.find(place.view);
    return static_cast<std::size_t>(surface - &_surfaces.at(0));
}

void WallpaperDaemon::outputReady(WaylandOutput& output)
{
    LayerSurfaceView* view = LayerSurfaceView::create(_desktop, output);
    if (!view)
        return;
    // The renderer sets up GL once, with the first context current.
    cocos2d::Director::getInstance()->getRenderer()->init();
    auto* place = new Place{&output, view, -1, std::string(), Clock::time_point{}};
    _surfaces.add(view);
    _places.push_back(place);
    output.user = place;
    std::string problem;
    if (cocos2d::Scene* scene = buildWallpaperScene(kFirstWallpaper, problem)) {
        showOn(*place, kFirstWallpaper, scene);
    } else {
        // A new output has nothing to keep: it shows nothing, and query shows it failed.
        place->wallpaper = kFirstWallpaper;
        place->problem = problem;
        tell(problem);
    }
}

void WallpaperDaemon::outputResized(WaylandOutput& output)
{
    if (Place* place = placeOf(output))
        place->view->followOutput();
}

void WallpaperDaemon::outputGone(WaylandOutput& output)
{
    Place* place = placeOf(output);
    if (!place)
        return;
    const std::size_t index = surfaceIndex(*place);
    _surfaces.setScene(index, nullptr);
    _surfaces.remove(index);
    _places.erase(std::find(_places.begin(), _places.end(), place));
    delete place;
    output.user = nullptr;
    // The scene and its GL objects go now, while the context is current on this output.
    cocos2d::AutoreleasePool::getInstance()->clear();
}

void WallpaperDaemon::showOn(Place& place, int32_t wallpaper, cocos2d::Scene* scene)
{
    _surfaces.setScene(surfaceIndex(place), scene);
    place.wallpaper = wallpaper;
    place.problem.clear();
}

void WallpaperDaemon::tell(const std::string& problem)
{
    if (problem == _told)
        return;
    _told = problem;
    std::fprintf(stderr, "nimbo-wallpaper: %s\n", problem.c_str());
}

std::vector<OutputStatus> WallpaperDaemon::outputStatus() const
{
    const Clock::time_point now = Clock::now();
    std::vector<OutputStatus> status;
    for (const auto& output : _desktop.outputs()) {
        const Place* place = placeOf(*output);
        if (!place)
            continue;
        const bool drawing = output->frameDue || now - output->frameAsked < kPausedAfter;
        status.push_back(OutputStatus{output->name, output->pixelWidth(), output->pixelHeight(), place->wallpaper,
                                      drawing, !place->problem.empty(), output->framesDrawn});
    }
    return status;
}

bool WallpaperDaemon::showWallpaper(int32_t wallpaper, const std::string& name, std::string& problem)
{
    // Every scene is built before any is shown, so that a wallpaper that cannot be shown changes
    // no output; the scenes built so far go with the autorelease pool.
    std::vector<std::pair<Place*, cocos2d::Scene*>> shows;
    shows.reserve(_places.size());
    for (Place* place : _places) {
        if (!name.empty() && place->output->name != name)
            continue;
        cocos2d::Scene* scene = buildWallpaperScene(wallpaper, problem);
        if (!scene)
            return false;
        shows.emplace_back(place, scene);
    }
    for (const auto& show : shows)
        showOn(*show.first, wallpaper, show.second);
    return !shows.empty();
}

bool WallpaperDaemon::drawDueOutputs(Clock::time_point now)
{
    // An output is drawn in this frame when the compositor has asked for its next frame and a
    // sixtieth of a second has passed since its last; the others sit the frame out.
    bool any = false;
    for (Place* place : _places) {
        const bool due = place->output->frameDue && now >= place->nextDue;
        _surfaces.find(place->view)->hidden = !due;
        any = any || due;
    }
    if (!any)
        return false;
    cocos2d::Director* director = cocos2d::Director::getInstance();
    // After a spell with every output hidden the clocks go on from where they stood, as on
    // Windows after a restore.
    if (now - _lastFrame > kPausedAfter)
        director->setNextDeltaTimeZero(true);
    director->mainLoop();
    _lastFrame = now;
    for (Place* place : _places) {
        if (_surfaces.find(place->view)->hidden)
            continue;
        place->nextDue += kFrameInterval;
        if (place->nextDue <= now)
            place->nextDue = now + kFrameInterval;
    }
    return true;
}

long long WallpaperDaemon::pollTimeoutUs(Clock::time_point now) const
{
    const int controlMs = _control.timeoutMs();
    long long timeout = controlMs < 0 ? -1 : controlMs * 1000LL;
    for (const Place* place : _places) {
        if (!place->output->frameDue)
            continue;  // woken by its frame callback
        const long long us = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(place->nextDue - now).count());
        timeout = timeout < 0 ? us : std::min(timeout, us);
    }
    return timeout;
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
    _surfaces.attach();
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
        drawDueOutputs(Clock::now());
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
        const long long timeoutUs = pollTimeoutUs(Clock::now());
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
