#include "app/AppDelegate.h"

#include <windows.h>

#include <GLFW/glfw3.h>

#include "2d/Scene.h"
#include "app/ShellWait.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "desktop/CoverageWatcher.h"
#include "desktop/DesktopEmbedder.h"
#include "desktop/MonitorViews.h"
#include "desktop/ShellWatcher.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/SurfaceSet.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"

using namespace cocos2d;

static const int32_t kStartWallpaper = 4;  // monochrome bubbles

// Keeps the view behind the icons across shell restarts and display changes; never freed, like
// desktopEmbedder.
static ShellWatcher* shellWatcher = nullptr;

// Where the wallpaper is drawn, and who says whether anyone can see it. Kept to the end.
static SurfaceSet* surfaces = nullptr;
static MonitorViews* monitorViews = nullptr;
static CoverageWatcher* coverageWatcher = nullptr;

AppDelegate::~AppDelegate()
{
    if (desktopEmbedder)
        desktopEmbedder->removeTrayIcon();
    delete coverageWatcher;
    coverageWatcher = nullptr;
    delete monitorViews;
    monitorViews = nullptr;
    delete surfaces;
    surfaces = nullptr;
}

void AppDelegate::setContextAttributes()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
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
    surfaces = new SurfaceSet();
    surfaces->add(view);
    surfaces->attach();

    desktopEmbedder = new DesktopEmbedder(view->getWin32Window());
    desktopEmbedder->addTrayIcon();
    monitorViews = new MonitorViews(*surfaces, *desktopEmbedder, view);

    selectWallpaper(kStartWallpaper);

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
        if (surfaces->size() > 0)
            surfaces->at(0).awaitingHost = waiting;
        if (!waiting)
            scheduleMonitorLayout();
    });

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
    bool shared = false;
    GLViewImpl* view = GLViewImpl::createReplacement("Wallpaper", false, lost, &shared);
    if (!view) {
        // Never on without a view window: end as the exit command does.
        PostQuitMessage(0);
        return;
    }
    if (!shared) {
        // The running wallpaper's GL names belong to the lost context, and the same numbers mean
        // the new wallpaper's objects in the new one: its scene is kept, never freed, rather than
        // let it delete them.
        if (Scene* running = director->getRunningScene())
            running->retain();
    }
    // The first maximize may still be waiting, holding the lost view.
    director->getScheduler()->unschedule("Maximize", this);

    Stage::setUp(view);
    selectWallpaper(selectedWallpaperIndex() >= 0 ? selectedWallpaperIndex() : kStartWallpaper);

    // The other monitors' views went with the shell's host: they are made again in the new one,
    // once the new view is in it (the watcher's wait listener schedules that).
    surfaces->clear();
    surfaces->add(view);
    monitorViews->restart(view);
    shellWatcher->viewRebuilt(view->getWin32Window());
    if (coverageWatcher)
        coverageWatcher->evaluate();
}

void AppDelegate::enterBackground()
{
    if (surfaces && surfaces->size() > 0)
        surfaces->at(0).minimised = true;
    Director::getInstance()->stopAnimation();
}

void AppDelegate::enterForeground()
{
    if (surfaces && surfaces->size() > 0)
        surfaces->at(0).minimised = false;
    Director::getInstance()->startAnimation();
}
