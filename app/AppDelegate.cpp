#include "app/AppDelegate.h"

#include <GLFW/glfw3.h>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "desktop/DesktopEmbedder.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/WallpaperCatalogue.h"

using namespace cocos2d;

// The scene is laid out in 480 x 320 points; the width follows the desktop's aspect ratio.
static const Size kDesignSize(480.0f, 320.0f);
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
    if (!director->getOpenGLView()) {
        GLViewImpl* view = GLViewImpl::create("Wallpaper", false);
        if (!view)
            return false;  // no window or no usable OpenGL: nothing to draw the wallpaper with
        view->setDesignResolutionSize(kDesignSize.width, kDesignSize.height, ResolutionPolicy::FIXED_HEIGHT);
        director->setOpenGLView(view);
    }
    auto* view = static_cast<GLViewImpl*>(director->getOpenGLView());

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60.0f);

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
