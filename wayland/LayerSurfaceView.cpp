/*
 * Forwards the engine's frame and scaling calls for one output to the WaylandDesktop, which does
 * the EGL and Wayland work; both are held by reference and must outlive the view.
 */
#include "LayerSurfaceView.h"

#include <new>

#include "WaylandDesktop.h"

LayerSurfaceView* LayerSurfaceView::create(WaylandDesktop& desktop, WaylandOutput& output)
{
    auto* view = new (std::nothrow) LayerSurfaceView(desktop, output);
    if (!view)
        return nullptr;
    view->setFrameSize(static_cast<float>(output.pixelWidth()), static_cast<float>(output.pixelHeight()));
    // Whoever keeps the view beyond this pool cycle must retain it.
    view->autorelease();
    return view;
}

void LayerSurfaceView::makeCurrent()
{
    _desktop.beginFrame(_output);
}

void LayerSurfaceView::swapBuffers()
{
    _desktop.endFrame(_output);
}

bool LayerSurfaceView::canPresentScaled() const
{
    return _desktop.scalesPictures();
}

void LayerSurfaceView::presentScaled(const cocos2d::Size& picture)
{
    _desktop.setPictureSize(_output, static_cast<int>(picture.width), static_cast<int>(picture.height));
}
