#pragma once

// Everything of game.exe that the Windows desktop asks for beyond its three globals
// (desktopEmbedder, trayHook, trayIconData): the session of the monitor views, the shell watcher
// that keeps them behind the icons through shell restarts, the coverage watcher that pauses
// the monitors nobody can see, and the power watch that slows the run loop on battery. launch
// makes the one of the process, after the DesktopEmbedder.
//
// All of it runs on the view's thread. Work that the watchers hear of inside the engine's event
// polling, where no window may be made, waits for the next Scheduler tick, between polls.

#include <chrono>
#include <memory>

#include "wallpaper/WallpaperSession.h"
#include "win32/CoverageWatcher.h"
#include "win32/DesktopPointer.h"
#include "win32/MonitorViews.h"
#include "win32/PowerWatch.h"
#include "win32/ShellWatcher.h"

class DesktopEmbedder;
namespace cocos2d {
class GLViewImpl;
}

class WindowsDesktop {
public:
    // view, the program's own and the Director's, becomes the session's first monitor. A view
    // that lost its desktop waits shellWait for a shell to come back before the process ends.
    WindowsDesktop(DesktopEmbedder& embedder, cocos2d::GLViewImpl* view, std::chrono::milliseconds shellWait);
    ~WindowsDesktop();
    WindowsDesktop(const WindowsDesktop&) = delete;
    WindowsDesktop& operator=(const WindowsDesktop&) = delete;

    // Starts the watchers, once the first wallpaper has been chosen. The 1/60 s that launch set
    // stands on mains power; on battery the run loop's interval follows the power from here on.
    void watch();
    // The delayed maximize of the view launch made: with several monitors each gets a view of
    // its own on its monitor; alone, the view fills its host, or is maximized where the older
    // tree lets it. A view made again since is placed by the shell watcher instead.
    void placeFirstView(cocos2d::GLViewImpl* launched);
    // The view's window was iconified or restored.
    void setMinimised(bool minimised);

private:
    // A new view and GL context for one whose window went with the desktop host, showing what
    // was shown, afresh, handed to the shell watcher to be put back behind the icons.
    void rebuildView();
    // Places a view on every monitor at the next Scheduler tick.
    void scheduleMonitorLayout();

    DesktopEmbedder& _embedder;
    cocos2d::GLViewImpl* _firstView;
    std::chrono::milliseconds _shellWait;
    WallpaperSession _session;
    MonitorViews _monitorViews;
    std::unique_ptr<ShellWatcher> _shellWatcher;
    std::unique_ptr<CoverageWatcher> _coverageWatcher;
    std::unique_ptr<DesktopPointer> _pointer;
    std::unique_ptr<PowerWatch> _powerWatch;
};
