#include "app/AppDelegate.h"

#include <GLFW/glfw3.h>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "desktop/DesktopEmbedder.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"

using namespace cocos2d;

static const int32_t kStartWallpaper = 4;  // monochrome bubbles

AppDelegate::~AppDelegate()
{
    if (desktopEmbedder)
        desktopEmbedder->removeTrayIcon();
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

    selectWallpaper(kStartWallpaper);

    // Maximized once, a second after the first frame: by then the view sits in the desktop host,
    // so it fills the desktop behind the icons.
    director->getScheduler()->schedule([view](float) { glfwMaximizeWindow(view->getWindow()); }, this, 0.0f, 0, 1.0f,
                                       false, "Maximize");

    desktopEmbedder = new DesktopEmbedder(view->getWin32Window());
    desktopEmbedder->addTrayIcon();
    return true;
}

void AppDelegate::enterBackground()
{
    Director::getInstance()->stopAnimation();
}

void AppDelegate::enterForeground()
{
    Director::getInstance()->startAnimation();
}
