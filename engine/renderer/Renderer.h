#pragma once

#include <cstddef>
#include <vector>

#include "math/Size.h"
#include "renderer/SurfaceFrame.h"

namespace cocos2d {

class CustomCommand;

// Collects the commands queued while the scene is visited and draws them afterwards.
class Renderer {
public:
    Renderer();
    ~Renderer();

    // Called whenever a GL context becomes current for a view; until then render() only empties the queue, so the
    // engine's logic runs without a GPU.
    void init();
    bool isGLReady() const { return _glReady; }

    void addCommand(CustomCommand* command);
    // Draws the queue in order, then empties it. Clears to the clear colour when nothing was drawn.
    void render();

    void setViewport(const Rect& viewportInPixels) { _viewport = viewportInPixels; _viewportDirty = true; }

    // The surface being drawn: set by the Director around each surface's visit and render, and
    // between frames its own view's.
    const SurfaceFrame& frame() const { return _frame; }
    void setFrame(const SurfaceFrame& frame) { _frame = frame; }

    std::size_t queuedCommandCount() const { return _queue.size(); }

private:
    bool drawCustomCommand(CustomCommand* command);

    std::vector<CustomCommand*> _queue;
    SurfaceFrame _frame;
    Rect _viewport;
    bool _viewportDirty = false;
    bool _glReady = false;
};

} // namespace cocos2d
