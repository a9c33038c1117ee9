/*
 * Keeps the list of views the Director draws, each with its sizes and, where given, a scene of its
 * own. The set takes a reference on a view in add and on a scene in setScene, and gives it back on
 * replacement, remove or clear. Between beginSurface and endSurface two file-wide variables name
 * the surface being drawn, so a node can ask for it without knowing the set. Indices are positions
 * in the vector, so a removal shifts the later ones down.
 */
#include "wallpaper/SurfaceSet.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "wallpaper/Stage.h"

using namespace cocos2d;

namespace {
SurfaceSet* s_attached = nullptr;
const Surface* s_drawing = nullptr;
int s_drawingIndex = -1;
} // namespace

bool Surface::fitToView()
{
    if (!view)
        return false;
    const Size pixels = view->getFrameSize();
    const Size design = view->getDesignResolutionSize();
    if (pixels == pixelSize && design == designSize)
        return false;
    pixelSize = pixels;
    designSize = design;
    centre = Vec2(design.width * 0.5f, design.height * 0.5f);
    pointer = centre;
    return true;
}

SurfaceSet::SurfaceSet()
{
    // Monitors are few; room for them keeps a display change from moving surfaces mid-frame.
    _surfaces.reserve(8);
}

SurfaceSet::~SurfaceSet()
{
    // Detaching first keeps the Director from holding a list whose views are already released.
    detach();
    clear();
}

std::size_t SurfaceSet::add(GLView* view)
{
    view->retain();
    Stage::applyDesignResolution(view);
    Surface surface;
    surface.view = view;
    surface.fitToView();
    _surfaces.push_back(surface);
    return _surfaces.size() - 1;
}

// As the Director lets a replaced running scene go.
static void leaveStage(Scene* scene)
{
    if (!scene)
        return;
    scene->onExitTransitionDidStart();
    scene->onExit();
    scene->cleanup();
    scene->release();
}

void SurfaceSet::setScene(std::size_t index, Scene* scene)
{
    if (index >= _surfaces.size() || _surfaces[index].scene == scene)
        return;
    // The new scene is retained and stored before the old one leaves, so exit handlers that look
    // at the surface already find the new scene.
    if (scene)
        scene->retain();
    Scene* old = _surfaces[index].scene;
    _surfaces[index].scene = scene;
    leaveStage(old);
    if (scene) {
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
    }
}

void SurfaceSet::remove(std::size_t index)
{
    if (index >= _surfaces.size())
        return;
    leaveStage(_surfaces[index].scene);
    _surfaces[index].view->release();
    _surfaces.erase(_surfaces.begin() + static_cast<std::ptrdiff_t>(index));
}

void SurfaceSet::clear()
{
    // Last first: the first view may own what the others share (a GL context, GLFW itself).
    while (!_surfaces.empty()) {
        leaveStage(_surfaces.back().scene);
        _surfaces.back().view->release();
        _surfaces.pop_back();
    }
}

Surface* SurfaceSet::find(const GLView* view)
{
    for (Surface& surface : _surfaces) {
        if (surface.view == view)
            return &surface;
    }
    return nullptr;
}

// An empty set counts as all paused.
bool SurfaceSet::allPaused() const
{
    for (const Surface& surface : _surfaces) {
        if (!surface.paused())
            return false;
    }
    return true;
}

void SurfaceSet::attach()
{
    Director::getInstance()->setSurfaceList(this);
    s_attached = this;
}

void SurfaceSet::detach()
{
    // Another set may have attached since; its list must stay with the Director.
    if (s_attached != this)
        return;
    // hasInstance keeps a late destructor from creating a Director just to clear its list.
    if (Director::hasInstance())
        Director::getInstance()->setSurfaceList(nullptr);
    s_attached = nullptr;
}

SurfaceSet* SurfaceSet::attached()
{
    return s_attached;
}

const Surface* SurfaceSet::drawing()
{
    return s_drawing;
}

int SurfaceSet::drawingIndex()
{
    return s_drawingIndex;
}

void SurfaceSet::beginSurface(std::size_t index)
{
    Surface& surface = _surfaces[index];
    // Sizes are taken again whenever the surface's turn comes, so a resized view needs no separate
    // report.
    surface.fitToView();
    s_drawing = &surface;
    s_drawingIndex = static_cast<int>(index);
}

void SurfaceSet::endSurface(std::size_t)
{
    s_drawing = nullptr;
    s_drawingIndex = -1;
}
