#pragma once

#include <cstddef>
#include <vector>

#include "base/SurfaceList.h"
#include "wallpaper/Surface.h"

// The surfaces of the desktop, one per monitor, as the Director draws them. A desktop backend
// (Win32 windows in the shell's host, Wayland layer surfaces, framebuffers in the shader tool)
// adds a view per monitor and sets each one's minimised and hidden flags; the wallpaper's node
// reads the surface being drawn.
class SurfaceSet final : public cocos2d::SurfaceList {
public:
    SurfaceSet();
    ~SurfaceSet() override;  // releases the views and leaves the Director if attached
    SurfaceSet(const SurfaceSet&) = delete;
    SurfaceSet& operator=(const SurfaceSet&) = delete;

    // Retains view, gives it the stage's fixed-height design resolution (the width follows each
    // monitor's aspect ratio) and fits a surface to it.
    // Returns the new surface's index.
    std::size_t add(cocos2d::GLView* view);
    void remove(std::size_t index);
    // Gives a surface a scene of its own (null: the Director's running scene again). The old one
    // leaves the stage and is released; the new one is retained and enters the stage at once, so
    // its clock starts with the next frame. Not during a frame.
    void setScene(std::size_t index, cocos2d::Scene* scene);
    void clear();

    std::size_t size() const { return _surfaces.size(); }
    Surface& at(std::size_t index) { return _surfaces[index]; }
    const Surface& at(std::size_t index) const { return _surfaces[index]; }
    Surface* find(const cocos2d::GLView* view);
    bool allPaused() const;

    // Makes the Director draw these surfaces (or its own view again, after detach).
    void attach();
    void detach();
    // The set the Director draws, or null.
    static SurfaceSet* attached();
    // The surface the Director is drawing right now and its index, or null and -1.
    static const Surface* drawing();
    static int drawingIndex();

    std::size_t surfaceCount() const override { return _surfaces.size(); }
    cocos2d::GLView* surfaceView(std::size_t index) const override { return _surfaces[index].view; }
    bool isSurfacePaused(std::size_t index) const override { return _surfaces[index].paused(); }
    cocos2d::Scene* surfaceScene(std::size_t index) const override { return _surfaces[index].scene; }
    void beginSurface(std::size_t index) override;
    void endSurface(std::size_t index) override;

private:
    std::vector<Surface> _surfaces;
};
