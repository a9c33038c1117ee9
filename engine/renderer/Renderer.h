#pragma once

#include <cstddef>
#include <vector>

#include "math/Size.h"

namespace cocos2d {

class RenderCommand;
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

    void addCommand(RenderCommand* command);
    // Draws the queue in order, then empties it. Clears to the clear colour when nothing was drawn.
    void render();

    void setViewport(const Rect& viewportInPixels) { _viewport = viewportInPixels; _viewportDirty = true; }

    // Frame statistics for the statistics display.
    void addDrawnBatches(unsigned int n) { _drawnBatches += n; }
    void addDrawnVertices(unsigned int n) { _drawnVertices += n; }
    unsigned int getDrawnBatches() const { return _drawnBatches; }
    unsigned int getDrawnVertices() const { return _drawnVertices; }
    void resetStatistics() { _drawnBatches = 0; _drawnVertices = 0; }

    std::size_t queuedCommandCount() const { return _queue.size(); }

private:
    bool drawCustomCommand(CustomCommand* command);

    std::vector<RenderCommand*> _queue;
    Rect _viewport;
    bool _viewportDirty = false;
    bool _glReady = false;
    unsigned int _drawnBatches = 0;
    unsigned int _drawnVertices = 0;
};

} // namespace cocos2d
