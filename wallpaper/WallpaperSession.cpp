#include "wallpaper/WallpaperSession.h"

#include <algorithm>

#include "2d/Scene.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/SurfaceCanvas.h"
#include "wallpaper/LowestScale.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperFile.h"

using namespace cocos2d;

namespace {

FrameGrid::Clock::duration stepFor(int framesPerSecond)
{
    return std::chrono::duration_cast<FrameGrid::Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
}

// The floor of a monitor's scale: what its wallpaper's file says, the default for anything else.
float lowestScaleOf(const Scene* scene)
{
    if (scene) {
        for (Node* child : scene->getChildren()) {
            if (const auto* node = dynamic_cast<const ShaderNode*>(child))
                return node->getLowestScale();
        }
    }
    return LowestScale::kDefaultLowestScale;
}

// Frames per second are counted over windows of this length.
constexpr std::chrono::seconds kRateWindow{1};

unsigned bit(PauseReason reason)
{
    return static_cast<unsigned>(reason);
}

// The Windows program's way: the node is made whatever its file holds.
class CatalogueMaker final : public WallpaperMaker {
public:
    Scene* make(int32_t wallpaper, std::string& problem) override
    {
        Scene* scene = createWallpaperScene(wallpaper);
        if (!scene)
            problem = "out of memory for the wallpaper's scene";
        return scene;
    }
};

CatalogueMaker catalogueMaker;

} // namespace

Scene* WallpaperMaker::makeFile(const std::string& path, std::string& problem)
{
    Diagnostic why;
    Scene* scene = createFileWallpaperScene(path, why);
    if (!scene)
        problem = formatDiagnostic(why);
    return scene;
}

WallpaperSession::WallpaperSession() : _maker(&catalogueMaker)
{
    // Monitors are few; room for them keeps a display change from moving records mid-frame.
    _monitors.reserve(8);
    _made.reserve(8);
}

WallpaperSession::~WallpaperSession()
{
    detach();
    // Last first: the first view may own what the others share (a GL context, GLFW itself).
    while (!_monitors.empty()) {
        release(_monitors.back());
        _monitors.pop_back();
    }
}

void WallpaperSession::attach()
{
    Director::getInstance()->setSurfaceList(this);
}

void WallpaperSession::detach()
{
    if (Director::hasInstance() && Director::getInstance()->getSurfaceList() == this)
        Director::getInstance()->setSurfaceList(nullptr);
}

void WallpaperSession::setWallpaperMaker(WallpaperMaker* maker)
{
    _maker = maker ? maker : &catalogueMaker;
}

WallpaperSession* WallpaperSession::ofDirector()
{
    if (!Director::hasInstance())
        return nullptr;
    return dynamic_cast<WallpaperSession*>(Director::getInstance()->getSurfaceList());
}

WallpaperSession::Monitor* WallpaperSession::monitorOf(MonitorId id)
{
    for (Monitor& monitor : _monitors)
        if (monitor.id == id)
            return &monitor;
    return nullptr;
}

const WallpaperSession::Monitor* WallpaperSession::monitorOf(MonitorId id) const
{
    return const_cast<WallpaperSession*>(this)->monitorOf(id);
}

MonitorId WallpaperSession::find(const std::string& name) const
{
    for (const Monitor& monitor : _monitors)
        if (monitor.name == name)
            return monitor.id;
    return 0;
}

GLView* WallpaperSession::viewOf(MonitorId id) const
{
    const Monitor* monitor = monitorOf(id);
    return monitor ? monitor->view : nullptr;
}

bool WallpaperSession::showsDirectorScene(const Monitor& monitor) const
{
    return Director::hasInstance() && monitor.view == Director::getInstance()->getOpenGLView();
}

MonitorId WallpaperSession::addMonitor(GLView* view, const std::string& name)
{
    view->retain();
    Stage::applyDesignResolution(view);
    // GL is set up once, with the first context: the Linux backends draw every monitor through one.
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!renderer->isGLReady() && view->isOpenGLReady())
        renderer->init();

    Monitor monitor;
    monitor.id = ++_lastId;
    monitor.name = name;
    monitor.view = view;
    monitor.grid.setStep(stepFor(_frameRate));
    monitor.canvas = std::make_unique<SurfaceCanvas>();
    _monitors.push_back(std::move(monitor));
    if (_shownOnAll >= 0 || !_fileOnAll.empty()) {
        const Choice everywhere{_shownOnAll, _fileOnAll};
        std::string problem;
        if (Scene* scene = make(everywhere, problem)) {
            showOn(_monitors.back(), everywhere, scene);
        } else {
            // A new monitor has nothing to keep: it shows nothing, and its status says why.
            _monitors.back().wallpaper = everywhere.wallpaper;
            _monitors.back().file = everywhere.file;
            _monitors.back().problem = problem;
            _maker->cannotShow(monitor.id, problem);
        }
    }
    return _monitors.back().id;
}

void WallpaperSession::resizeMonitor(MonitorId id, float pixelWidth, float pixelHeight)
{
    Monitor* monitor = monitorOf(id);
    if (!monitor || pixelWidth <= 0.0f || pixelHeight <= 0.0f)
        return;
    const Size before = monitor->view->getFrameSize();
    monitor->view->handleFrameResize(pixelWidth, pixelHeight);
    if (monitor->view->getFrameSize() != before) {
        // A frame kept at the old size is never presented: the next one is drawn at the new.
        monitor->frameKept = false;
        // Another size costs what it costs: the choice starts again, the upscale's cost unknown.
        monitor->scaleChoice.forget();
        monitor->scaleChoice.restart();
        if (monitor->fixedScale <= 0.0f)
            monitor->canvas->setScale(1.0f);
    }
}

void WallpaperSession::setPaused(MonitorId id, PauseReason reason, bool paused)
{
    Monitor* monitor = monitorOf(id);
    if (!monitor)
        return;
    const unsigned was = monitor->paused;
    monitor->paused = paused ? was | bit(reason) : was & ~bit(reason);
    if (reason == PauseReason::NoFrameDue && paused && !(was & bit(reason)))
        monitor->noFrameSince = Clock::now();
}

void WallpaperSession::release(Monitor& monitor)
{
    if (monitor.canvas)
        monitor.canvas->release();
    leaveStage(monitor.scene, true);
    monitor.scene = nullptr;
    if (monitor.nextScene) {
        monitor.nextScene->cleanup();
        safeRelease(monitor.nextScene);
    }
    safeRelease(monitor.view);
}

void WallpaperSession::removeMonitor(MonitorId id)
{
    auto it = std::find_if(_monitors.begin(), _monitors.end(), [id](const Monitor& m) { return m.id == id; });
    if (it == _monitors.end())
        return;
    release(*it);
    _monitors.erase(it);
}

bool WallpaperSession::show(int32_t wallpaper, MonitorId id, std::string* problem)
{
    if (!wallpaperShaderPath(wallpaper))
        return false;
    return showChoice(Choice{wallpaper, std::string()}, id, problem);
}

bool WallpaperSession::showFile(const std::string& path, MonitorId id, std::string* problem)
{
    if (path.empty())
        return false;
    return showChoice(Choice{-1, path}, id, problem);
}

bool WallpaperSession::showUserWallpaper(const UserWallpaper& wallpaper, std::string* problem)
{
    const bool shown = showFile(wallpaper.path, kAllMonitors, problem);
    if (shown)
        _userWallpapers.shown(wallpaper);
    else
        _userWallpapers.refuse(wallpaper);
    return shown;
}

Scene* WallpaperSession::make(const Choice& choice, std::string& problem)
{
    return choice.file.empty() ? _maker->make(choice.wallpaper, problem) : _maker->makeFile(choice.file, problem);
}

bool WallpaperSession::showChoice(const Choice& choice, MonitorId id, std::string* problem)
{
    if (id != kAllMonitors && !monitorOf(id))
        return false;
    // Every scene first, so that a wallpaper that cannot be made changes nothing; the scenes made
    // so far go with the autorelease pool.
    _made.clear();
    std::string why;
    for (const Monitor& monitor : _monitors) {
        if (id != kAllMonitors && monitor.id != id)
            continue;
        Scene* scene = make(choice, why);
        if (!scene) {
            _made.clear();
            if (problem)
                *problem = why;
            return false;
        }
        _made.push_back(scene);
    }
    if (id == kAllMonitors) {
        _shownOnAll = choice.wallpaper;
        _fileOnAll = choice.file;
    }
    std::size_t next = 0;
    for (Monitor& monitor : _monitors) {
        if (id == kAllMonitors || monitor.id == id)
            showOn(monitor, choice, _made[next++]);
    }
    _made.clear();
    return true;
}

void WallpaperSession::showOn(Monitor& monitor, const Choice& choice, Scene* scene)
{
    if (showsDirectorScene(monitor))
        Director::getInstance()->replaceScene(scene);
    else
        setNextScene(monitor, scene);
    monitor.wallpaper = choice.wallpaper;
    monitor.file = choice.file;
    monitor.problem.clear();
}

void WallpaperSession::showScene(MonitorId id, Scene* scene)
{
    Monitor* monitor = monitorOf(id);
    if (!monitor)
        return;
    monitor->wallpaper = -1;
    monitor->file.clear();
    monitor->problem.clear();
    if (showsDirectorScene(*monitor)) {
        if (scene)
            Director::getInstance()->replaceScene(scene);
        return;
    }
    setNextScene(*monitor, scene);
}

void WallpaperSession::setNextScene(Monitor& monitor, Scene* scene)
{
    // As the Director drops a scene chosen earlier that was never shown.
    if (monitor.nextScene && monitor.nextScene != scene) {
        monitor.nextScene->cleanup();
        safeRelease(monitor.nextScene);
    }
    if (scene && scene != monitor.nextScene) {
        scene->retain();
        monitor.nextScene = scene;
    }
    monitor.switchPending = true;
}

void WallpaperSession::switchScenes()
{
    for (Monitor& monitor : _monitors) {
        if (!monitor.switchPending)
            continue;
        monitor.switchPending = false;
        leaveStage(monitor.scene, true);
        monitor.scene = monitor.nextScene;
        monitor.nextScene = nullptr;
        // A new wallpaper starts with the pointer at the centre, as a new node's iMouse does.
        monitor.view->resetPointer();
        if (monitor.scene) {
            monitor.scene->onEnter();
            monitor.scene->onEnterTransitionDidFinish();
        }
    }
    // Another wallpaper costs what it costs: its scale is chosen anew, from 1.
    for (std::size_t i = 0; i < _monitors.size(); ++i) {
        Monitor& monitor = _monitors[i];
        const Scene* shown = surfaceScene(i);
        if (shown == monitor.drawnScene)
            continue;
        monitor.drawnScene = shown;
        monitor.scaleChoice.setLowest(lowestScaleOf(shown));
        monitor.scaleChoice.restart();
        if (monitor.fixedScale <= 0.0f)
            monitor.canvas->setScale(1.0f);
    }
}

Scene* WallpaperSession::surfaceScene(std::size_t index) const
{
    const Monitor& monitor = _monitors[index];
    if (showsDirectorScene(monitor))
        return Director::getInstance()->getRunningScene();
    return monitor.scene;
}

bool WallpaperSession::isSurfacePaused(std::size_t index) const
{
    const Monitor& monitor = _monitors[index];
    // A frame drawn ahead is drawn while its compositor has not asked for it yet (NoFrameDue).
    return _pacing ? monitor.draw == Draw::SitsOut : monitor.paused != 0;
}

bool WallpaperSession::keepsFrame(std::size_t index) const
{
    return _pacing && _monitors[index].draw == Draw::Ahead;
}

void WallpaperSession::surfacePresented(std::size_t index)
{
    Monitor& monitor = _monitors[index];
    ++monitor.framesDrawn;
    const Clock::time_point now = Clock::now();
    if (now - monitor.rateSince >= kRateWindow || now - monitor.lastPresented >= kRateWindow) {
        const double window = std::chrono::duration<double>(now - monitor.rateSince).count();
        // A window that a pause broke counts nothing; the next one starts with this frame.
        monitor.framesPerSecond =
            now - monitor.lastPresented >= kRateWindow || window <= 0.0 ? 0.0 : monitor.rateFrames / window;
        monitor.rateSince = now;
        monitor.rateFrames = 0;
    }
    ++monitor.rateFrames;
    monitor.lastPresented = now;
    chooseScale(monitor, now);
    if (!_pacing)
        return;
    if (monitor.draw == Draw::Ahead) {
        monitor.frameKept = true;
    } else if (monitor.draw == Draw::AtOnce) {
        monitor.grid.drawn(_drawingAt);
        monitor.presentOut = true;
    }
}

void WallpaperSession::chooseScale(Monitor& monitor, Clock::time_point now)
{
    SurfaceCanvas& canvas = *monitor.canvas;
    if (monitor.fixedScale > 0.0f)
        return;
    if (!canvas.canScale()) {
        canvas.setScale(1.0f);
        return;
    }
    FrameCost cost;
    float drawnAt = 1.0f;
    const double interval = 1.0 / _frameRate;
    while (canvas.meter().take(cost, drawnAt)) {
        if (monitor.scaleChoice.addFrame(now, drawnAt, cost, interval))
            canvas.setScale(monitor.scaleChoice.scale());
    }
}

void WallpaperSession::fixScale(MonitorId id, float scale)
{
    Monitor* monitor = monitorOf(id);
    if (!monitor)
        return;
    monitor->fixedScale = scale > 0.0f ? std::min(scale, 1.0f) : 0.0f;
    monitor->scaleChoice.restart();
    monitor->canvas->setScale(monitor->fixedScale > 0.0f ? monitor->fixedScale : 1.0f);
}

SurfaceCanvas* WallpaperSession::canvasOf(MonitorId id)
{
    Monitor* monitor = monitorOf(id);
    return monitor ? monitor->canvas.get() : nullptr;
}

void WallpaperSession::setFrameRate(int framesPerSecond)
{
    if (framesPerSecond <= 0 || framesPerSecond == _frameRate)
        return;
    _frameRate = framesPerSecond;
    for (Monitor& monitor : _monitors)
        monitor.grid.setStep(stepFor(_frameRate));
    // The run loop of a program whose Director paces every monitor at once (game.exe).
    Director::getInstance()->setAnimationInterval(1.0f / static_cast<float>(_frameRate));
}

std::vector<MonitorStatus> WallpaperSession::status(Clock::time_point now) const
{
    std::vector<MonitorStatus> all;
    all.reserve(_monitors.size());
    for (const Monitor& monitor : _monitors) {
        MonitorStatus status;
        status.id = monitor.id;
        status.name = monitor.name;
        const Size pixels = monitor.view->getFrameSize();
        const Size design = monitor.view->getDesignResolutionSize();
        status.pixelWidth = static_cast<int>(pixels.width);
        status.pixelHeight = static_cast<int>(pixels.height);
        status.designWidth = static_cast<int>(design.width);
        status.designHeight = static_cast<int>(design.height);
        status.wallpaper = monitor.wallpaper;
        status.file = monitor.file;
        status.paused = monitor.paused;
        // Between two frames every monitor waits for its next: only a long wait is a pause.
        if ((status.paused & bit(PauseReason::NoFrameDue)) && now - monitor.noFrameSince < kOverdueFrame)
            status.paused &= ~bit(PauseReason::NoFrameDue);
        status.framesDrawn = monitor.framesDrawn;
        status.problem = monitor.problem;
        status.scale = monitor.canvas->scale();
        status.framesPerSecond = now - monitor.lastPresented < kRateWindow ? monitor.framesPerSecond : 0.0;
        status.frameRate = _frameRate;
        all.push_back(status);
    }
    return all;
}

bool WallpaperSession::drawDueMonitors(Clock::time_point now)
{
    const unsigned waitsForItsCompositor = bit(PauseReason::NoFrameDue);
    bool presented = false;
    for (Monitor& monitor : _monitors) {
        if (monitor.paused != 0 || !monitor.grid.due(now))
            continue;
        if (monitor.frameKept) {
            monitor.view->makeCurrent();
            monitor.view->swapBuffers();
            monitor.frameKept = false;
            monitor.grid.drawn(now);
            presented = true;
        } else {
            // Due with nothing kept (the first frame, or the one after a resize or a pause):
            // the next frame goes out as soon as it is drawn.
            monitor.presentOut = false;
        }
    }

    // Drawn ahead, a frame shows the moment of its present: the next step of its grid. One
    // Director frame has one clock, the latest of its monitors'.
    Clock::time_point shownAt = now;
    bool drawing = false;
    for (Monitor& monitor : _monitors) {
        monitor.draw = Draw::SitsOut;
        if (monitor.frameKept)
            continue;
        if (monitor.presentOut) {
            if ((monitor.paused & ~waitsForItsCompositor) == 0) {
                monitor.draw = Draw::Ahead;
                shownAt = std::max(shownAt, monitor.grid.next());
            }
        } else if (monitor.paused == 0 && monitor.grid.due(now)) {
            monitor.draw = Draw::AtOnce;
        }
        drawing = drawing || monitor.draw != Draw::SitsOut;
    }
    if (drawing) {
        Director* director = Director::getInstance();
        // After a spell with every monitor paused the clocks go on from where they stood, as on
        // Windows after a restore.
        if (now - _lastDrawn > kOverdueFrame)
            director->setNextDeltaTimeZero(true);
        _pacing = true;
        _drawingAt = now;
        director->mainLoop(shownAt);
        _pacing = false;
        _lastDrawn = now;
    }
    for (Monitor& monitor : _monitors)
        monitor.draw = Draw::SitsOut;
    return presented || drawing;
}

long long WallpaperSession::microsecondsUntilDue(Clock::time_point now) const
{
    const unsigned waitsForItsCompositor = bit(PauseReason::NoFrameDue);
    long long soonest = -1;
    for (const Monitor& monitor : _monitors) {
        if (!monitor.frameKept && monitor.presentOut && (monitor.paused & ~waitsForItsCompositor) == 0)
            return 0;  // its next frame is to be drawn ahead now
        if (monitor.paused != 0)
            continue;  // woken by its backend's report
        const long long us = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(monitor.grid.next() - now).count());
        soonest = soonest < 0 ? us : std::min(soonest, us);
    }
    return soonest;
}
