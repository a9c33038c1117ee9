#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlSocket.h"
#include "power/PowerWatch.h"
#include "control/ControlProtocol.h"
#include "tray/Tray.h"
#include "wallpaper/DesktopBackend.h"
#include "wallpaper/WallpaperSession.h"

// The running nimbo-wallpaper, on whichever desktop the backend table chooses: the session's
// monitors drawn when they are due, at most 60 times a second each (30 on battery, 15 while the
// system saves power), and the control socket and the tray served between frames. One thread; it
// sleeps in ppoll() whenever no monitor is due, so paused monitors, an untouched tray and a quiet
// power bus cost nothing.
class WallpaperLoop final : public ControlTarget, public WallpaperMaker, public TrayActions {
public:
    WallpaperLoop();
    ~WallpaperLoop() override;

    struct Options {
        std::string backend;  // forced by --backend; empty: the table chooses
        bool tray = true;     // false with --no-tray
    };

    // Chooses the backend (by name when forced), hands over to a wallpaper already running on its
    // display, offers the tray icon, and draws until quit, exit in the tray, a stop signal or a
    // lost connection. Exit code: 0 after quit, exit, a stop signal or when another wallpaper
    // already runs here; 1 with a line on standard error when no desktop can be had or the
    // connection is lost.
    int run(const Options& options);

    // ControlTarget
    std::vector<OutputStatus> outputStatus() const override;
    bool showWallpaper(int32_t wallpaper, const std::string& output, std::string& problem) override;
    bool showWallpaperFile(const std::string& path, const std::string& output, std::string& problem) override;
    std::vector<ListedWallpaper> wallpapers() const override;
    void quit() override { _quit = true; }

    // WallpaperMaker: a wallpaper that cannot be shown says why.
    cocos2d::Scene* make(int32_t wallpaper, std::string& problem) override;
    cocos2d::Scene* makeFile(const std::string& path, std::string& problem) override;
    void cannotShow(MonitorId monitor, const std::string& problem) override;

    // TrayActions: the tray's choice goes to every monitor, as on Windows.
    void showOnEveryMonitor(int32_t wallpaper) override;
    std::vector<TrayOwnRow> ownWallpapers() override;
    void showOwnOnEveryMonitor(std::size_t place) override;
    void exit() override { _quit = true; }

private:
    // Draws and serves until quit or a stop signal (false) or a lost connection (true). The stop
    // signals reach it only inside its wait, with waitMask.
    bool loop(const sigset_t& waitMask);
    // A problem with a wallpaper, on standard error; monitors that meet the same one say it once.
    void sayOnce(const std::string& problem);

    WallpaperSession _session;
    // Declared after the session, so destroyed first: its monitors leave while the session exists.
    std::unique_ptr<DesktopBackend> _backend;
    ControlServer _control;
    PowerWatch _power;
    // Declared last, so it leaves the bus first; null without a session bus or with --no-tray.
    std::unique_ptr<StatusNotifierTray> _tray;
    std::vector<UserWallpaper> _inTray;  // the user's wallpapers as the tray last listed them
    std::string _told;  // the last line said: monitors that start with the same broken wallpaper say so once
    bool _quit = false;
};
