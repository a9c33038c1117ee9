#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ControlSocket.h"
#include "WaylandDesktop.h"
#include "control/ControlProtocol.h"
#include "wallpaper/SurfaceSet.h"

namespace cocos2d {
class Scene;
}

// The running wallpaper on a Wayland desktop: a surface per output, each with a wallpaper of its
// own, drawn when the compositor asks for a frame and at most 60 times a second, and the
// control socket served between frames. One thread; it sleeps in poll() whenever no output is
// due, so hidden outputs cost nothing.
class WallpaperDaemon final : public OutputListener, public ControlTarget {
public:
    WallpaperDaemon();
    ~WallpaperDaemon() override;

    // Exit code: 0 after quit (or when another wallpaper already runs here), 1 with a line on
    // standard error when there is no layer-shell compositor or the connection is lost.
    int run();

    // OutputListener
    void outputReady(WaylandOutput& output) override;
    void outputResized(WaylandOutput& output) override;
    void outputGone(WaylandOutput& output) override;

    // ControlTarget
    std::vector<OutputStatus> outputStatus() const override;
    bool showWallpaper(int32_t wallpaper, const std::string& output, std::string& problem) override;
    void quit() override { _quit = true; }

private:
    struct Place;
    using Clock = std::chrono::steady_clock;

    // How long to wait for events: until the next output's frame step, -1 for no limit.
    long long pollTimeoutUs(Clock::time_point now) const;
    bool drawDueOutputs(Clock::time_point now);
    void showOn(Place& place, int32_t wallpaper, cocos2d::Scene* scene);
    // A line on standard error, unless it is the last one said: outputs that start with the same
    // broken wallpaper say so once.
    void tell(const std::string& problem);
    Place* placeOf(const WaylandOutput& output) const;
    std::size_t surfaceIndex(const Place& place);

    std::vector<Place*> _places;
    SurfaceSet _surfaces;
    // Declared after the surfaces, so destroyed first: its outputs leave while the surfaces exist.
    WaylandDesktop _desktop;
    ControlServer _control;
    Clock::time_point _lastFrame{};
    std::string _told;
    bool _quit = false;
};
