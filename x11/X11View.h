#pragma once

#include "platform/GLView.h"

class X11Desktop;
struct X11Monitor;

// The engine's view of one monitor's wallpaper window: making it current binds the shared
// context to the window's EGL surface, swapping presents it.
class X11View : public cocos2d::GLView {
public:
    static X11View* create(X11Desktop& desktop, X11Monitor& monitor);

    void end() override {}
    bool isOpenGLReady() override { return true; }
    void makeCurrent() override;
    void swapBuffers() override;

private:
    X11View(X11Desktop& desktop, X11Monitor& monitor) : _desktop(desktop), _monitor(monitor) {}

    X11Desktop& _desktop;
    X11Monitor& _monitor;
};
