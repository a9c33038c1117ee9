#pragma once

#include <string>
#include <vector>

#include "ControlSocket.h"
#include "WaylandDesktop.h"
#include "control/ControlProtocol.h"
#include "wallpaper/WallpaperSession.h"

// The running wallpaper on a Wayland desktop: each output a monitor of the session, drawn when
// the compositor asks for a frame and at most 60 times a second, and the control socket served
// between frames. One thread; it sleeps in poll() whenever no output is due, so hidden outputs
// cost nothing.
class WallpaperDaemon final : public OutputListener, public ControlTarget, public WallpaperMaker {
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
    void frameDue(WaylandOutput& output, bool due) override;

    // ControlTarget
    std::vector<OutputStatus> outputStatus() const override;
    bool showWallpaper(int32_t wallpaper, const std::string& output, std::string& problem) override;
    void quit() override { _quit = true; }

    // WallpaperMaker: a wallpaper that cannot be shown says why.
    cocos2d::Scene* make(int32_t wallpaper, std::string& problem) override;
    void cannotShow(MonitorId monitor, const std::string& problem) override;

private:
    WallpaperSession _session;
    // Declared after the session, so destroyed first: its outputs leave while the session exists.
    WaylandDesktop _desktop;
    ControlServer _control;
    std::string _told;  // the last line said: outputs that start with the same broken wallpaper say so once
    bool _quit = false;
};
