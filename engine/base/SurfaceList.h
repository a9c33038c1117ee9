#pragma once

#include <cstddef>
#include <cstdint>

namespace cocos2d {

class GLView;
class Scene;

// The places one frame is drawn into, each with a view of its own (a window per monitor, or a
// framebuffer per monitor in the tools). The Director draws the running scene once into every
// surface that is not paused, with one Scheduler tick per frame for all of them. Where the
// surfaces come from is the program's business, not the engine's.
class SurfaceList {
public:
    virtual ~SurfaceList() = default;

    virtual std::size_t surfaceCount() const = 0;
    virtual GLView* surfaceView(std::size_t index) const = 0;
    virtual bool isSurfacePaused(std::size_t index) const = 0;
    // A scene shown on this surface only, in place of the running scene; null for the running one.
    // Lets every monitor show a wallpaper of its own.
    virtual Scene* surfaceScene(std::size_t) const { return nullptr; }
    // Around the visit and render of one surface, with its view current.
    virtual void beginSurface(std::size_t index) = 0;
    virtual void endSurface(std::size_t index) = 0;

    // The Director's single draw path replaces the two calls above with these.
    virtual uint32_t surfaceId(std::size_t index) const { return static_cast<uint32_t>(index); }
    virtual void switchScenes() {}
    virtual void surfacePresented(std::size_t) {}
};

} // namespace cocos2d
