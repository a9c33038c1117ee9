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

#include "desktop/DesktopEmbedder.h"
#include "desktop/ShellRecovery.h"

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

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    ShellObservation observe() const;
    void apply(const RecoverySteps& steps);
    void placeAndShow();

    DesktopEmbedder& _embedder;
    std::function<void()> _requestViewRebuild;
    ShellRecovery _recovery;
    HWND _window = nullptr;
    UINT _taskbarCreated = 0;
    bool _rebuildPending = false;
    bool _embedAfterRebuild = false;  // the shell was ready while the new view was being made
};
