#include "app/AppDelegate.h"

#include <windows.h>

#include <GLFW/glfw3.h>

#include "app/ShellWait.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "desktop/CoverageWatcher.h"
#include "desktop/DesktopEmbedder.h"
#include "desktop/MonitorViews.h"
#include "desktop/PowerWatch.h"
#include "desktop/ShellWatcher.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperSession.h"

using namespace cocos2d;

// Keeps the view behind the icons across shell restarts and display changes; never freed, like
// desktopEmbedder.
static ShellWatcher* shellWatcher = nullptr;

// Where the wallpaper is drawn, and who says whether anyone can see it. Kept to the end.
static WallpaperSession* session = nullptr;
static MonitorViews* monitorViews = nullptr;
static CoverageWatcher* coverageWatcher = nullptr;
// How fast the power lets it draw: 60 frames/s on mains, 30 on battery, 15 with battery saver.
static PowerWatch* powerWatch = nullptr;

AppDelegate::~AppDelegate()
{
    if (desktopEmbedder)
        desktopEmbedder->removeTrayIcon();
    delete powerWatch;
    powerWatch = nullptr;
    delete coverageWatcher;
    coverageWatcher = nullptr;
    delete monitorViews;
    monitorViews = nullptr;
    delete session;
    session = nullptr;
}

void AppDelegate::setContextAttributes()
{
    GLContextAttrs attrs = GLView::kDefaultContextAttrs;
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::launch()
{
    Director* director = Director::getInstance();
    GLView* staged = director->getOpenGLView();
    if (!staged) {
        staged = GLViewImpl::create("Wallpaper", false);
        if (!staged)
            return false;  // no window or no usable OpenGL: nothing to draw the wallpaper with
    }
    // 480 x 320 points at fixed height (the width follows the desktop's aspect ratio), the view
    // to the Director, statistics off, 1/60 s.
    Stage::setUp(staged);
    auto* view = static_cast<GLViewImpl*>(staged);
    session = new WallpaperSession();
    session->attach();

    desktopEmbedder = new DesktopEmbedder(view->getWin32Window());
    desktopEmbedder->addTrayIcon();
    monitorViews = new MonitorViews(*session, *desktopEmbedder, view);

    selectWallpaper(WallpaperSession::kStartWallpaper);

    // Maximized once, a second after the first frame: by then the view sits in the desktop host,
    // so it fills the desktop behind the icons. With several monitors each gets a view of its own
    // on it instead, so that each shows a whole picture. In the newer shell tree a maximize would
    // activate the view and lift it over the icons: the embedder sizes it there instead.
    director->getScheduler()->schedule(
        [view](float) {
            if (!monitorViews->layOut() && !desktopEmbedder->fillHost())
                glfwMaximizeWindow(view->getWindow());
            if (coverageWatcher)
                coverageWatcher->evaluate();
        },
        this, 0.0f, 0, 1.0f, false, "Maximize");


    // The watcher hears of a lost view inside the event polling, where no window may be made; the
    // rebuild waits for the next Scheduler tick, between polls.
    shellWatcher = new ShellWatcher(
        *desktopEmbedder,
        [this] {
            Director::getInstance()->getScheduler()->schedule([this](float) { rebuildView(); }, this, 0.0f, 0, 0.0f,
                                                              false, "RebuildView");
        },
        kShellReturnWait);
    // While the view is lost or waits hidden for a shell nobody sees it: its surface is paused.
    // Once it is shown again the other monitors' views join it, between polls as ever.
    shellWatcher->setViewWaitListener([this](bool waiting) {
        session->setPaused(monitorViews->firstMonitor(), PauseReason::AwaitingHost, waiting);
        if (!waiting)
            scheduleMonitorLayout();
    });

    // The 1/60 s above stands on mains power; on battery the run loop's interval follows the power.
    powerWatch = new PowerWatch([](int framesPerSecond) { session->setFrameRate(framesPerSecond); });
    session->setFrameRate(powerWatch->frameRate());

    coverageWatcher = new CoverageWatcher([](const std::vector<coverage::ScreenRect>& monitors,
                                             const std::vector<bool>& hidden) {
        monitorViews->applyCoverage(monitors, hidden);
    });
    // Heard inside the event polling, where no window may be made: the views of the monitors are
    // made and placed at the next Scheduler tick, between polls, as the rebuild of a lost view is.
    coverageWatcher->setDisplayChangeListener([this] {
        if (!monitorViews->isPerMonitor() && CoverageWatcher::monitorRects().size() < 2)
            return;
        scheduleMonitorLayout();
    });
    return true;
}

void AppDelegate::scheduleMonitorLayout()
{
    // The Scheduler ticks even while every surface is paused, so a covered desktop holds none of
    // this up. A view waiting hidden for a shell is left alone: laid out, it would show top-level.
    Director::getInstance()->getScheduler()->schedule(
        [](float) {
            if (!shellWatcher->viewWaiting())
                monitorViews->layOut();
            if (coverageWatcher)
                coverageWatcher->evaluate();
        },
        this, 0.0f, 0, 0.0f, false, "LayOutMonitors");
}

void AppDelegate::rebuildView()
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
    // The first maximize may still be waiting, holding the lost view.
    director->getScheduler()->unschedule("Maximize", this);

    // The other monitors' views went with the shell's host: they are made again in the new one,
    // once the new view is in it (the watcher's wait listener schedules that). The new view shows
    // what was shown, afresh.
    Stage::setUp(view);
    monitorViews->restart(view);
    shellWatcher->viewRebuilt(view->getWin32Window());
    if (coverageWatcher)
        coverageWatcher->evaluate();
}

void AppDelegate::enterBackground()
{
    if (monitorViews)
        session->setPaused(monitorViews->firstMonitor(), PauseReason::Minimised, true);
    Director::getInstance()->stopAnimation();
}

void AppDelegate::enterForeground()
{
    if (monitorViews)
        session->setPaused(monitorViews->firstMonitor(), PauseReason::Minimised, false);
    Director::getInstance()->startAnimation();
}
