#pragma once

#include "platform/GLView.h"

class WaylandDesktop;
struct WaylandOutput;

// The engine's view of one output's layer surface: making it current starts that output's frame
// (and asks the compositor for the next frame callback), swapping presents it.
class LayerSurfaceView : public cocos2d::GLView {
public:
    static LayerSurfaceView* create(WaylandDesktop& desktop, WaylandOutput& output);

    void end() override {}
    bool isOpenGLReady() override { return true; }
    void makeCurrent() override;
    void swapBuffers() override;
    // The compositor scales a smaller picture up to the output, where it has wp_viewporter.
    bool canPresentScaled() const override;
    void presentScaled(const cocos2d::Size& picture) override;

private:
    LayerSurfaceView(WaylandDesktop& desktop, WaylandOutput& output) : _desktop(desktop), _output(output) {}

    WaylandDesktop& _desktop;
    WaylandOutput& _output;
};
