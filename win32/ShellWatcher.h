#pragma once

// Keeps the view behind the icons while the shell comes and goes: hears
// "TaskbarCreated" and display changes, notices a lost host, and carries out
// what ShellRecovery decides.
//
// "TaskbarCreated" and WM_DISPLAYCHANGE reach top-level windows only, and the
// embedded view is a child, so the watcher listens through a hidden top-level
// window of its own on the view's thread. Its messages are dispatched by the
// engine's event polling, like the view's.

#include <windows.h>

#include <chrono>
#include <functional>
#include <utility>

#include "win32/DesktopEmbedder.h"
#include "win32/ShellRecovery.h"

class ShellWatcher {
public:
    // requestViewRebuild: asks the owner to make a new view window. It is
    // called from inside the event polling, where the engine may not make
    // windows, so the owner only schedules the work and then hands the new
    // window to viewRebuilt.
    ShellWatcher(DesktopEmbedder& embedder, std::function<void()> requestViewRebuild,
                 std::chrono::milliseconds shellWait);
    ~ShellWatcher();
    ShellWatcher(const ShellWatcher&) = delete;
    ShellWatcher& operator=(const ShellWatcher&) = delete;

    // The new view window, still hidden: placed behind the icons when a shell
    // is there (shown then), or kept hidden until one comes.
    void viewRebuilt(HWND view);

    HWND window() const { return _window; }

    // Told true once the view is lost or kept hidden waiting for a shell, false once it is shown
    // again (behind the icons or top-level). Called from inside the event polling and from
    // viewRebuilt; while true nobody can see the view, so nothing need be drawn into it.
    void setViewWaitListener(std::function<void(bool waiting)> listener) { _viewWaitListener = std::move(listener); }
    bool viewWaiting() const { return _viewWaiting; }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    ShellObservation observe() const;
    void apply(const RecoverySteps& steps);
    void placeAndShow();
    void setViewWaiting(bool waiting);

    DesktopEmbedder& _embedder;
    std::function<void()> _requestViewRebuild;
    std::function<void(bool)> _viewWaitListener;
    ShellRecovery _recovery;
    HWND _window = nullptr;
    UINT _taskbarCreated = 0;
    bool _rebuildPending = false;
    bool _embedAfterRebuild = false;  // the shell was ready while the new view was being made
    bool _viewWaiting = false;
};
