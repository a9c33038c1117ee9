/*
 * Runs the program from the choice of a desktop backend to its exit code. run starts the control
 * server and connects a backend, then loop repeats one pass: draw what is due, wait in ppoll, and
 * serve whatever woke it. The object hands itself to the session as maker of scenes, and to the
 * tray and the control server as the one to call, so their requests come back into the methods
 * here and go on to _session.
 */
#include "WallpaperLoop.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "DesktopBackends.h"
#include "StopSignals.h"
#include "UserFolder.h"
#include "TrayMenuModel.h"
#include "WallpaperBuild.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperFile.h"

namespace {

void say(const std::string& line)
{
    std::fprintf(stderr, "nimbo-wallpaper: %s\n", line.c_str());
}

} // namespace

WallpaperLoop::WallpaperLoop()
{
    // Comes before any show, as the session gets its scenes through this object.
    _session.setWallpaperMaker(this);
    _session.userWallpapers().setFolder(userWallpaperFolder(), false);
}

WallpaperLoop::~WallpaperLoop()
{
    // The backend's monitors leave the session before the session goes.
    _backend.reset();
}

cocos2d::Scene* WallpaperLoop::make(int32_t wallpaper, std::string& problem)
{
    return buildWallpaperScene(wallpaper, problem);
}

cocos2d::Scene* WallpaperLoop::makeFile(const std::string& path, std::string& problem)
{
    return buildFileWallpaperScene(path, problem);
}

void WallpaperLoop::cannotShow(MonitorId, const std::string& problem)
{
    sayOnce(problem);
}

// Remembers only the last problem: A, A, B, A is printed as A, B, A. This keeps one broken
// wallpaper from filling standard error with the same line.
void WallpaperLoop::sayOnce(const std::string& problem)
{
    if (problem == _told)
        return;
    _told = problem;
    say(problem);
}

void WallpaperLoop::showOnEveryMonitor(int32_t wallpaper)
{
    // The menu has no place for an answer: a wallpaper that cannot be shown says why on standard
    // error, as at start, and the monitors keep what they show.
    std::string problem;
    if (!_session.show(wallpaper, kAllMonitors, &problem) && !problem.empty())
        sayOnce(problem);
}

// Keeps the list that the rows were made from, so that a place chosen later is looked up in what
// the menu showed and not in a folder that has changed since.
std::vector<TrayOwnRow> WallpaperLoop::ownWallpapers()
{
    _inTray = _session.userWallpapers().list();
    return ownTrayRows(_inTray);
}

void WallpaperLoop::showOwnOnEveryMonitor(std::size_t place)
{
    if (place >= _inTray.size())
        return;
    // One that cannot be shown is refused (greyed in the menu until it changes) and says why.
    std::string problem;
    if (!_session.showUserWallpaper(_inTray[place], &problem) && !problem.empty())
        sayOnce(problem);
}

std::vector<OutputStatus> WallpaperLoop::outputStatus() const
{
    std::vector<OutputStatus> outputs;
    for (const MonitorStatus& monitor : _session.status())
        outputs.push_back(OutputStatus{monitor.name, monitor.pixelWidth, monitor.pixelHeight, monitor.wallpaper,
                                       monitor.file, monitor.drawing(), monitor.failed(), monitor.framesDrawn,
                                       monitor.scale, monitor.framesPerSecond, monitor.frameRate});
    return outputs;
}

// An empty name means all monitors. When find gives 0 for a name, the result is false without a
// call to show, and problem stays as the caller passed it.
bool WallpaperLoop::showWallpaper(int32_t wallpaper, const std::string& name, std::string& problem)
{
    const MonitorId monitor = name.empty() ? kAllMonitors : _session.find(name);
    return (name.empty() || monitor != 0) && _session.show(wallpaper, monitor, &problem);
}

bool WallpaperLoop::showWallpaperFile(const std::string& path, const std::string& name, std::string& problem)
{
    const MonitorId monitor = name.empty() ? kAllMonitors : _session.find(name);
    return (name.empty() || monitor != 0) && _session.showFile(path, monitor, &problem);
}

// The catalogue's wallpapers come first with their index and an empty path; the user's own follow
// with index -1 and their path.
std::vector<ListedWallpaper> WallpaperLoop::wallpapers() const
{
    std::vector<ListedWallpaper> all;
    const std::string& root = cocos2d::FileUtils::getInstance()->getDefaultResourceRootPath();
    for (int32_t i = 0; i < kWallpaperCount; ++i)
        all.push_back(ListedWallpaper{i, wallpaperName(i), std::string(), wallpaperDialectWord(root + wallpaperShaderPath(i))});
    for (const UserWallpaper& mine : _session.userWallpapers().list())
        all.push_back(ListedWallpaper{-1, mine.name, mine.path, wallpaperDialectWord(mine.path)});
    return all;
}

// Returns 0 after a requested stop or when the control server reports AlreadyRunning, and 1 when
// there is no display, the control server or the backend fails to start, or the connection is
// lost.
int WallpaperLoop::run(const Options& options)
{
    const std::string& forcedBackend = options.backend;
    sigset_t waitMask;
    // From here to the first wait a stop signal stays pending, so it cannot cut the start short
    // halfway.
    takeStopSignals(waitMask);

    const DesktopBackendTable& table = desktopBackends();
    std::vector<const DesktopBackendRow*> candidates;
    for (const DesktopBackendRow& row : table) {
        if ((forcedBackend.empty() || forcedBackend == row.name) && displayOf(row))
            candidates.push_back(&row);
    }
    if (candidates.empty()) {
        // Only a forced name found in the table gets the message about its own variable; with no
        // name, or an unknown one, the general line lists them all.
        if (const DesktopBackendRow* row = table.find(forcedBackend))
            say(std::string("no display for the ") + row->name + " backend: " + row->displayVariable + " is not set");
        else
            say("no desktop to draw on: " + table.unsetVariables());
        return 1;
    }

    cocos2d::Director::getInstance()->setDisplayStats(false);
    _session.attach();
    _session.show(WallpaperSession::kStartWallpaper);

    const DesktopBackendRow* running = nullptr;
    for (std::size_t i = 0; i < candidates.size() && !running; ++i) {
        const DesktopBackendRow& row = *candidates[i];
        std::string error;
        // Comes before the backend connects, so a second start for the same display ends before it
        // touches the desktop.
        switch (_control.start(displayOf(row), error)) {
        case ControlServer::Start::AlreadyRunning:
            return 0;
        case ControlServer::Start::Failed:
            say(error);
            return 1;
        case ControlServer::Start::Listening:
            break;
        }
        _backend = row.create();
        const DesktopBackend::Connect connected = _backend->connect(_session, error);
        if (connected == DesktopBackend::Connect::Connected) {
            running = &row;
            break;
        }
        // Undoes this candidate in reverse order of its start, so the next one can start the
        // control server for its own display.
        _backend.reset();
        _control.stop();
        // A desktop that is not this backend's may be the next one's.
        if (connected == DesktopBackend::Connect::Failed || i + 1 == candidates.size()) {
            say(error);
            return 1;
        }
    }

    if (options.tray)
        _tray = StatusNotifierTray::open(wallpaperTrayMenu(userPrefersChinese()), *this);

    if (loop(waitMask)) {
        say(std::string("lost the connection to ") + running->server);
        return 1;
    }
    return 0;
}

// Returns true when the connection is lost or the wait itself fails, false when a stop was asked
// for.
bool WallpaperLoop::loop(const sigset_t& waitMask)
{
    std::vector<int> controlFds;
    controlFds.reserve(16);
    std::vector<pollfd> fds;
    fds.reserve(16);
    _power.start(WallpaperSession::Clock::now());
    _session.setFrameRate(_power.frameRate());
    // A negative time means no limit: sooner(-1, 500) is 500, sooner(300, 500) is 300, and two
    // negatives stay negative.
    const auto sooner = [](long long a, long long b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
    while (!_quit && !stopRequested()) {
        _session.drawDueMonitors(WallpaperSession::Clock::now());
        if (!_backend->prepareWait())
            return true;
        controlFds.clear();
        _control.pollFds(controlFds);
        fds.clear();
        fds.push_back(pollfd{_backend->fd(), POLLIN, 0});
        // The tray's descriptor follows the backend's while the bus is there (-1 is skipped by ppoll),
        // then the control socket's, the power's bus last.
        const bool tray = _tray && _tray->fd() >= 0;
        // The slot is filled even without a tray, so that the control server's descriptors start
        // at index 2 in either case.
        fds.push_back(pollfd{tray ? _tray->fd() : -1, tray ? _tray->events() : short(0), 0});
        for (int fd : controlFds)
            fds.push_back(pollfd{fd, POLLIN, 0});
        const bool powerBus = _power.fd() >= 0;
        if (powerBus)
            fds.push_back(pollfd{_power.fd(), _power.events(), 0});

        const WallpaperSession::Clock::time_point now = WallpaperSession::Clock::now();
        const int controlMs = _control.timeoutMs();
        long long timeoutUs = _session.microsecondsUntilDue(now);
        // Taken before the other limits are merged in; afterwards a control or tray limit would
        // look like a frame that is due.
        const bool drawing = timeoutUs >= 0;
        timeoutUs = sooner(timeoutUs, controlMs >= 0 ? controlMs * 1000LL : -1);
        timeoutUs = sooner(timeoutUs, _power.microsecondsUntilDue(now, drawing));
        // Kept apart from the merged limit to tell whose time ran out: with the tray at 200000 and
        // a frame due in 16000, the wait ends at 16000 and the tray is not run.
        const long long trayUs = tray ? _tray->timeoutUs() : -1;
        timeoutUs = sooner(timeoutUs, trayUs);
        // 2500000 microseconds become 2 s and 500000000 ns. With no limit the null pointer below
        // is passed instead.
        const timespec timeout{static_cast<time_t>(timeoutUs / 1000000), static_cast<long>(timeoutUs % 1000000) * 1000L};
        // ppoll puts waitMask in place for the wait alone, in one step with starting it, so a
        // pending stop signal ends the wait at once.
        const int ready = ppoll(fds.data(), fds.size(), timeoutUs < 0 ? nullptr : &timeout, &waitMask);

        const bool readable = ready > 0 && (fds[0].revents & POLLIN);
        // dispatch is called on each pass, also after a timeout or a signal. A hang-up together
        // with readable data does not end the loop yet: what was sent last is dispatched first.
        if (!_backend->dispatch(readable) || (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)) && !readable))
            return true;
        // EINTR is how a stop signal shows itself; the pass is finished and the loop's condition
        // then ends it.
        if (ready < 0 && errno != EINTR)
            return true;
        // The tray runs when the bus has something, or when a time limit of its own ran out.
        if (tray && ((ready > 0 && fds[1].revents) || (trayUs >= 0 && ready == 0 && trayUs <= timeoutUs)))
            _tray->process();
        // With one descriptor or none, the server is called only when a descriptor has an event.
        bool control = controlFds.size() > 1;  // clients waiting, with time limits to keep
        for (std::size_t i = 2; i < 2 + controlFds.size(); ++i)
            control = control || fds[i].revents != 0;
        if (control)
            _control.serve(*this);
        // fds.back() is the power's entry only when powerBus is true, so that is tested first.
        const bool busReadable = powerBus && ready > 0 && fds.back().revents != 0;
        // Runs on each pass, bus event or not, as the power keeps time limits too; the session's
        // rate is set again only when update returns true.
        if (_power.update(WallpaperSession::Clock::now(), drawing, busReadable))
            _session.setFrameRate(_power.frameRate());
    }
    return false;
}
