#pragma once

// The wallpaper's monitors, one record each, and what each of them shows: the one place that
// holds what is on screen, for every program that draws wallpapers (game.exe, nimbo-wallpaper on
// each of its desktops, the shader tool and the tests).
//
// A desktop backend reports its monitors (added with a view, resized, paused for a reason and
// resumed, gone); the user's requests (the Windows tray menu, the Linux control socket) go
// through show() and status(). The session is the Director's surface list: the Director draws
// every monitor that has no pause reason, each with its own view, sizes and pointer.
//
// What a monitor shows: a monitor whose view is the Director's own (the Windows program's first
// view, a Stage's view) shows the Director's running scene, so its wallpaper is switched through
// Director::replaceScene; every other monitor holds a scene of its own, switched at the same
// point of the frame (after the updates, before the draw). Either way a choice is a fresh
// ShaderNode in a fresh scene, a second choice before the switch replaces the first undrawn, and
// the old scene leaves the stage and is freed at the switch. Monitors that show the same
// wallpaper share its GL program (the Device hands out one per source).
//
// How each monitor is drawn: at a render scale of its own, which its frames' cost chooses
// (RenderScale; the tools fix it), into its SurfaceCanvas; and at the frame rate the power
// allows (setFrameRate), which paces its frame grid and sets the budget its scale is chosen by.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/SurfaceList.h"
#include "platform/FrameGrid.h"
#include "wallpaper/RenderScale.h"
#include "wallpaper/UserWallpapers.h"

namespace cocos2d {
class GLView;
class Scene;
class SurfaceCanvas;
}

// Why a monitor is not drawn. A monitor is drawn while it has none; several may hold at once, and
// each backend reports those it can see as they start and end.
enum class PauseReason : unsigned {
    NotVisible = 1u << 0,    // nobody can see it: the session is locked, the output is off
    Covered = 1u << 1,       // other windows cover it (the coverage rule)
    Minimised = 1u << 2,     // its window is iconified
    AwaitingHost = 1u << 3,  // its window is kept hidden until a desktop shell holds it again
    NoFrameDue = 1u << 4,    // the compositor has not asked for its next frame yet
};

// Names a monitor for the life of the process: never reused, not even after the monitor goes.
using MonitorId = uint32_t;
constexpr MonitorId kAllMonitors = 0;  // in show(): every monitor, and those that come later

struct MonitorStatus {
    MonitorId id = 0;
    std::string name;        // the backend's name: "HEADLESS-1", RandR's "DP-1"
    int pixelWidth = 0;
    int pixelHeight = 0;
    int designWidth = 0;     // design points: height 320, width to the monitor's aspect ratio
    int designHeight = 0;
    int32_t wallpaper = -1;  // the catalogue index shown; -1 for a user's wallpaper or a scene of the program's own
    std::string file;        // the user's wallpaper shown (its file or folder); empty for the others
    unsigned paused = 0;     // PauseReason bits; NoFrameDue only once a frame is overdue
    uint64_t framesDrawn = 0;
    std::string problem;     // why it shows nothing: its wallpaper could not be made; empty if it could
    float scale = 1.0f;      // the render scale its wallpaper is drawn at
    double framesPerSecond = 0.0;  // drawn over the last second or so; 0 while it draws none
    int frameRate = 60;      // at most, as the power allows

    bool drawing() const { return paused == 0; }
    bool pausedFor(PauseReason reason) const { return (paused & static_cast<unsigned>(reason)) != 0; }
    bool failed() const { return !problem.empty(); }
};

// How the session makes a catalogue wallpaper's scene for a monitor. The session's own maker
// makes it as the Windows program does, a node whatever its file holds (a broken file shows
// black, silently); a program that tells its user what is wrong gives one of its own.
class WallpaperMaker {
public:
    virtual ~WallpaperMaker() = default;
    // An autoreleased scene with the wallpaper alone in it, or null with one line in problem.
    virtual cocos2d::Scene* make(int32_t wallpaper, std::string& problem) = 0;
    // The same for a wallpaper a user brings (a file of any dialect, or a folder). It never shows
    // black in place of a file that does not build: it gives null and the file's first error, as
    // FILE:LINE:COL: error: message.
    virtual cocos2d::Scene* makeFile(const std::string& path, std::string& problem);
    // A monitor that came could not be shown what every monitor shows: it shows nothing, and
    // its status says why. (A show() that fails is refused to whoever asked instead.)
    virtual void cannotShow(MonitorId, const std::string&) {}
};

class WallpaperSession final : public cocos2d::SurfaceList {
public:
    using Clock = std::chrono::steady_clock;

    // Every start shows the monochrome bubbles.
    static constexpr int32_t kStartWallpaper = 4;
    // NoFrameDue counts as a pause in status() once a frame has been awaited this long: a
    // compositor that stops asking has hidden the surface or put its output to sleep.
    static constexpr std::chrono::milliseconds kOverdueFrame{250};

    WallpaperSession();
    // Lets every monitor go (last first) and leaves the Director if attached.
    ~WallpaperSession() override;
    WallpaperSession(const WallpaperSession&) = delete;
    WallpaperSession& operator=(const WallpaperSession&) = delete;

    // Makes the Director draw these monitors, or its own view again after detach.
    void attach();
    void detach();
    // Not owned; null for the session's own.
    void setWallpaperMaker(WallpaperMaker* maker);
    // The session the Director draws, or null: how the tray menu's selectWallpaper finds it.
    static WallpaperSession* ofDirector();

    // ---- What a backend reports. Main thread, between frames or inside a view's own makeCurrent
    // and swapBuffers.

    // A new monitor, drawn into view (retained; given the stage's fixed-height design resolution)
    // and named by the backend. The view's GL context must be current: the first monitor sets up
    // the renderer. It shows what show() last put on every monitor (nothing before the first
    // such call) from the next frame. Returns its id.
    MonitorId addMonitor(cocos2d::GLView* view, const std::string& name);
    // Its drawing area is now pixelWidth x pixelHeight: the view takes the size (the design width
    // follows, the pointer goes back to the centre). Zero sizes change nothing.
    void resizeMonitor(MonitorId id, float pixelWidth, float pixelHeight);
    void setPaused(MonitorId id, PauseReason reason, bool paused);
    // Its scene leaves the stage and is freed now (a GL context must be current), its view is let go.
    void removeMonitor(MonitorId id);

    // ---- What the user asks.

    // Shows the catalogue's wallpaper on one monitor, or with kAllMonitors on every monitor and on
    // those that come later. Every scene is made before any is shown: false, with nothing
    // changed, for an index outside the catalogue, an id that names no monitor, or a wallpaper
    // the maker cannot make (its line in problem, when given).
    bool show(int32_t wallpaper, MonitorId monitor = kAllMonitors, std::string* problem = nullptr);
    // The same for a wallpaper a user brings, by its path: a wallpaper that cannot be shown is
    // refused, with its first error, and every monitor keeps what it shows.
    bool showFile(const std::string& path, MonitorId monitor = kAllMonitors, std::string* problem = nullptr);
    // One of the user's wallpapers on every monitor, as a tray menu chooses it: a refusal is
    // remembered until the file changes.
    bool showUserWallpaper(const UserWallpaper& wallpaper, std::string* problem = nullptr);
    // The user's own wallpapers: where they are, and which were refused.
    UserWallpapers& userWallpapers() { return _userWallpapers; }
    const UserWallpapers& userWallpapers() const { return _userWallpapers; }
    // A scene of the caller's own on one monitor (the tools show a file that is not in the
    // catalogue); null leaves the monitor blank. Switched as show() switches.
    void showScene(MonitorId monitor, cocos2d::Scene* scene);
    // The wallpaper last shown on every monitor; -1 before the first.
    int32_t shownOnAll() const { return _shownOnAll; }

    // Its wallpaper drawn at scale from now on, whatever its frames cost (the tools draw at a
    // given scale); 0 gives the choice back to the frames' cost.
    void fixScale(MonitorId monitor, float scale);
    // Where the monitor's frames are drawn and measured (its upscale filter, its meter), or null.
    cocos2d::SurfaceCanvas* canvasOf(MonitorId monitor);
    // Every monitor drawn at most this many times a second (the power's rules); the budget of
    // each monitor's render scale is a share of the interval it gives. 60 until told otherwise.
    void setFrameRate(int framesPerSecond);
    int frameRate() const { return _frameRate; }

    std::vector<MonitorStatus> status(Clock::time_point now = Clock::now()) const;
    // The monitor of that name, or 0.
    MonitorId find(const std::string& name) const;
    // Its view, for a backend that hands it the pointer; null for an id that names no monitor.
    cocos2d::GLView* viewOf(MonitorId id) const;
    std::size_t monitorCount() const { return _monitors.size(); }
    MonitorId monitorAt(std::size_t index) const { return _monitors[index].id; }

    // ---- The loop of a program that paces each monitor itself (the Linux backends): a monitor
    // is due when it has no pause reason and a sixtieth of a second has passed on its frame grid.
    // Each monitor keeps one frame drawn ahead: once a frame of it is presented, the next is
    // drawn at once and kept in its view (Director: keepsFrame), and presented when the monitor
    // is next due; on Wayland that is the frame callback of the one before. So the drawing
    // overlaps the wait for the compositor, and still one frame goes out per callback, none to a
    // monitor that is not asked for any, and a monitor paused for any other reason draws none.
    // A frame drawn ahead shows the moment of its present on the grid (a step after the last),
    // and that is the clock it is drawn with. The first frame, and any after a pause with
    // nothing kept, is presented as soon as it is drawn.

    // Presents the kept frames of the due monitors, then draws in one Director frame (one clock
    // tick for all of them) the frames that are now wanted: ahead, or at once for a due monitor
    // with nothing out. The others sit the frame out. False when nothing was presented or drawn.
    bool drawDueMonitors(Clock::time_point now);
    // How long the loop may sleep before there is something to present or draw: 0 when a frame
    // is to be drawn ahead, -1 when nothing will be without an event (each paused monitor waits
    // for its backend's report).
    long long microsecondsUntilDue(Clock::time_point now) const;

    // ---- cocos2d::SurfaceList, for the Director.
    std::size_t surfaceCount() const override { return _monitors.size(); }
    cocos2d::GLView* surfaceView(std::size_t index) const override { return _monitors[index].view; }
    uint32_t surfaceId(std::size_t index) const override { return _monitors[index].id; }
    bool isSurfacePaused(std::size_t index) const override;
    cocos2d::Scene* surfaceScene(std::size_t index) const override;
    cocos2d::SurfaceCanvas* surfaceCanvas(std::size_t index) override { return _monitors[index].canvas.get(); }
    void switchScenes() override;
    bool keepsFrame(std::size_t index) const override;
    void surfacePresented(std::size_t index) override;

private:
    // How a monitor takes part in the frame drawDueMonitors draws.
    enum class Draw : uint8_t {
        SitsOut,  // not drawn in it
        AtOnce,   // presented as soon as it is drawn
        Ahead,    // kept in its view until the monitor is due
    };

    struct Monitor {
        MonitorId id = 0;
        std::string name;
        cocos2d::GLView* view = nullptr;      // retained
        int32_t wallpaper = -1;               // what it shows, or is about to
        std::string file;                     // or the user's wallpaper it shows
        std::string problem;                  // why that cannot be shown; empty when it can
        cocos2d::Scene* scene = nullptr;      // its own running scene; retained
        cocos2d::Scene* nextScene = nullptr;  // its own scene from the next switch; retained
        bool switchPending = false;           // nextScene (null: blank) replaces scene at the switch
        unsigned paused = 0;                  // PauseReason bits
        Clock::time_point noFrameSince{};     // when NoFrameDue last began
        cocos2d::FrameGrid grid;              // when its next present is due
        bool frameKept = false;               // a frame drawn ahead waits in its view
        bool presentOut = false;              // presented, and not due since: its next frame is drawn ahead
        Draw draw = Draw::SitsOut;            // in the frame drawDueMonitors is drawing
        uint64_t framesDrawn = 0;
        // How it is drawn: its canvas at the scale its chooser takes from the canvas's costs, unless fixed.
        std::unique_ptr<cocos2d::SurfaceCanvas> canvas;
        RenderScale scaleChoice;
        float fixedScale = 0.0f;
        const cocos2d::Scene* drawnScene = nullptr;  // what the choice was made for: not retained, only compared
        // Its frames per second, counted over windows of about a second.
        Clock::time_point rateSince{};
        uint64_t rateFrames = 0;
        double framesPerSecond = 0.0;
        Clock::time_point lastPresented{};
    };

    Monitor* monitorOf(MonitorId id);
    const Monitor* monitorOf(MonitorId id) const;
    // A catalogue index, or a user's wallpaper by its path (index -1).
    struct Choice {
        int32_t wallpaper = -1;
        std::string file;
    };

    bool showsDirectorScene(const Monitor& monitor) const;
    bool showChoice(const Choice& choice, MonitorId monitor, std::string* problem);
    cocos2d::Scene* make(const Choice& choice, std::string& problem);
    void showOn(Monitor& monitor, const Choice& choice, cocos2d::Scene* scene);
    void setNextScene(Monitor& monitor, cocos2d::Scene* scene);
    void release(Monitor& monitor);
    void chooseScale(Monitor& monitor, Clock::time_point now);

    std::vector<Monitor> _monitors;
    std::vector<cocos2d::Scene*> _made;  // scenes made for one show(), before any is shown
    WallpaperMaker* _maker;
    MonitorId _lastId = 0;
    int32_t _shownOnAll = -1;
    std::string _fileOnAll;  // the user's wallpaper shown on every monitor, when that was the last choice
    UserWallpapers _userWallpapers;
    Clock::time_point _lastDrawn{};
    Clock::time_point _drawingAt{};  // the now of the frame drawDueMonitors is drawing
    bool _pacing = false;            // inside that frame: each monitor's Draw decides
    int _frameRate = 60;
};
