#pragma once

#include <cstddef>
#include <cstdint>

namespace cocos2d {

class GLView;
class Scene;
class SurfaceCanvas;

// The places one frame is drawn into, each with a view of its own (a window per monitor, a
// framebuffer per monitor in the tools). In every frame the Director draws each surface that is
// not paused: the surface's view made current, a SurfaceFrame of its sizes, pointer and
// projection handed down through the Renderer, the surface's scene visited and rendered, the view
// presented; one Scheduler tick serves them all. Without a list of its own the Director draws a
// built-in list of one, its own view with its running scene, so there is one way to draw. Where the
// surfaces come from is the program's business, not the engine's.
class SurfaceList {
public:
    virtual ~SurfaceList() = default;

    virtual std::size_t surfaceCount() const = 0;
    virtual GLView* surfaceView(std::size_t index) const = 0;
    // Stable for the surface's life, whatever its index: SurfaceFrame::surfaceId.
    virtual uint32_t surfaceId(std::size_t index) const = 0;
    virtual bool isSurfacePaused(std::size_t index) const = 0;
    // What is drawn on it: its own scene, or the Director's running scene; null draws nothing
    // (the clear colour).
    virtual Scene* surfaceScene(std::size_t index) const = 0;
    // Where its frames are drawn and measured: straight into its view at its scale 1, or into a
    // target of its own below 1, upscaled onto the view (SurfaceCanvas). Null: straight into the
    // view, unmeasured.
    virtual SurfaceCanvas* surfaceCanvas(std::size_t) { return nullptr; }
    // Called in each drawn frame right after the Director switched to its pending next scene, if
    // it had one: surfaces with scenes of their own switch to theirs here.
    virtual void switchScenes() {}
    // After the surface's frame was drawn and presented.
    virtual void surfacePresented(std::size_t) {}
};

} // namespace cocos2d
