#include "win32/AppDelegate.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperSession.h"
#include "win32/DesktopEmbedder.h"
#include "win32/ShellWait.h"
#include "win32/WindowsDesktop.h"

using namespace cocos2d;

// The monitor views and their watchers, the one of the process; kept to the end, like
// desktopEmbedder.
static WindowsDesktop* windowsDesktop = nullptr;

AppDelegate::~AppDelegate()
{
    if (desktopEmbedder)
        desktopEmbedder->removeTrayIcon();
    delete windowsDesktop;
    windowsDesktop = nullptr;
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

    desktopEmbedder = new DesktopEmbedder(view->getWin32Window());
    desktopEmbedder->addTrayIcon();
    windowsDesktop = new WindowsDesktop(*desktopEmbedder, view, kShellReturnWait);

    selectWallpaper(WallpaperSession::kStartWallpaper);

    // Maximized once, a second after the first frame: by then the view sits in the desktop host,
    // so it fills the desktop behind the icons.
    director->getScheduler()->schedule([view](float) { windowsDesktop->placeFirstView(view); }, this, 0.0f, 0, 1.0f,
                                       false, "Maximize");

    windowsDesktop->watch();
    return true;
}

void AppDelegate::enterBackground()
{
    if (windowsDesktop)
        windowsDesktop->setMinimised(true);
    Director::getInstance()->stopAnimation();
}

void AppDelegate::enterForeground()
{
    if (windowsDesktop)
        windowsDesktop->setMinimised(false);
    Director::getInstance()->startAnimation();
}
