/*
 * Hands the engine's frame calls for one monitor to X11Desktop; desktop and monitor are held by
 * reference and must outlive the view.
 */
#include "X11View.h"

#include <new>

#include "X11Desktop.h"

X11View* X11View::create(X11Desktop& desktop, X11Monitor& monitor)
{
    auto* view = new (std::nothrow) X11View(desktop, monitor);
    if (!view)
        return nullptr;
    view->setFrameSize(static_cast<float>(monitor.width), static_cast<float>(monitor.height));
    // The caller must retain the view to keep it.
    view->autorelease();
    return view;
}

void X11View::makeCurrent()
{
    _desktop.beginFrame(_monitor);
}

void X11View::swapBuffers()
{
    _desktop.endFrame(_monitor);
}
