#include "win32/WindowsDesktop.h"

#include <windows.h>

#include <GLFW/glfw3.h>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/Stage.h"
#include "win32/DesktopEmbedder.h"

using namespace cocos2d;

WindowsDesktop::WindowsDesktop(DesktopEmbedder& embedder, GLViewImpl* view, std::chrono::milliseconds shellWait)
    : _embedder(embedder), _firstView(view), _shellWait(shellWait), _monitorViews(_session, embedder, view)
{
    _session.attach();
    // The user's own wallpapers lie beside the nine.
    _session.userWallpapers().setFolder(FileUtils::getInstance()->getDefaultResourceRootPath() + "Shaders", true);
}

WindowsDesktop::~WindowsDesktop()
{
    // The run loop has ended the Director by now, and with it the work scheduled here.
    _pointer.reset();
    _powerWatch.reset();
    _coverageWatcher.reset();
    _shellWatcher.reset();
    _session.detach();
}

void WindowsDesktop::watch()
{
    _pointer = std::make_unique<DesktopPointer>(_session);
    // The watcher hears of a lost view inside the event polling; the rebuild waits for the next
    // Scheduler tick.
    _shellWatcher = std::make_unique<ShellWatcher>(
        _embedder,
        [this] {
            Director::getInstance()->getScheduler()->schedule([this](float) { rebuildView(); }, this, 0.0f, 0, 0.0f,
                                                              false, "RebuildView");
        },
        _shellWait);
    // While the view is lost or waits hidden for a shell nobody sees it: its monitor is paused.
    // Once it is shown again the other monitors' views join it.
    _shellWatcher->setViewWaitListener([this](bool waiting) {
        _session.setPaused(_monitorViews.firstMonitor(), PauseReason::AwaitingHost, waiting);
        if (!waiting)
            scheduleMonitorLayout();
    });

    _coverageWatcher = std::make_unique<CoverageWatcher>(
        [this](const std::vector<coverage::ScreenRect>& monitors, const std::vector<bool>& hidden) {
            _monitorViews.applyCoverage(monitors, hidden);
        });
    // The views of the monitors are made and placed at the next Scheduler tick, as the rebuild of
    // a lost view is.
    _coverageWatcher->setDisplayChangeListener([this] {
        if (!_monitorViews.isPerMonitor() && CoverageWatcher::monitorRects().size() < 2)
            return;
        scheduleMonitorLayout();
    });

    // 60, 30 or 15 frames a second: the session sets the Director's animation interval, which
    // the run loop paces its frames by.
    _powerWatch = std::make_unique<PowerWatch>([this](int framesPerSecond) { _session.setFrameRate(framesPerSecond); });
    _session.setFrameRate(_powerWatch->frameRate());
}

void WindowsDesktop::placeFirstView(GLViewImpl* launched)
{
    // A view made again may wait hidden for a shell: maximized, it would show top-level.
    if (launched != _firstView)
        return;
    // In the newer shell tree a maximize would activate the view and lift it over the icons: the
    // embedder sizes it there instead.
    if (!_monitorViews.layOut() && !_embedder.fillHost())
        glfwMaximizeWindow(launched->getWindow());
    if (_coverageWatcher)
        _coverageWatcher->evaluate();
}

void WindowsDesktop::setMinimised(bool minimised)
{
    _session.setPaused(_monitorViews.firstMonitor(), PauseReason::Minimised, minimised);
}

void WindowsDesktop::scheduleMonitorLayout()
{
    // The Scheduler ticks even while every monitor is paused, so a covered desktop holds none of
    // this up. A view waiting hidden for a shell is left alone: laid out, it would show top-level.
    Director::getInstance()->getScheduler()->schedule(
        [this](float) {
            if (!_shellWatcher->viewWaiting())
                _monitorViews.layOut();
            if (_coverageWatcher)
                _coverageWatcher->evaluate();
        },
        this, 0.0f, 0, 0.0f, false, "LayOutMonitors");
}

void WindowsDesktop::rebuildView()
{
    Director* director = Director::getInstance();
    auto* lost = static_cast<GLViewImpl*>(director->getOpenGLView());
    // Where the new context cannot share the lost one's objects, the engine lets the old
    // wallpaper's GL names go without a GL call: the same numbers may mean the new one's objects.
    GLViewImpl* view = GLViewImpl::createReplacement("Wallpaper", false, lost, nullptr);
    if (!view) {
        // Never on without a view window: end as the exit command does.
        PostQuitMessage(0);
        return;
    }

    // The other monitors' views went with the shell's host: they are made again in the new one,
    // once the new view is in it (the watcher's wait listener schedules that). The new view shows
    // what was shown, afresh.
    _firstView = view;
    Stage::setUp(view);
    _monitorViews.restart(view);
    _shellWatcher->viewRebuilt(view->getWin32Window());
    if (_coverageWatcher)
        _coverageWatcher->evaluate();
}
