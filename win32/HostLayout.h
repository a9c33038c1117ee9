#pragma once

// Which of the shell's desktop layouts the view can sit in, from what the
// Win32 side found in the window tree. Portable: no <windows.h>, so a native
// test can walk the cases.

// What the window tree held once the worker search had run its course.
struct ShellTree {
    bool programManager = false;      // "progman" / "Program Manager" exists
    bool wallpaperWorker = false;     // a top-level "WorkerW" owned by it: the older tree
    bool iconViewInProgman = false;   // "SHELLDLL_DefView" is its child: the newer tree
};

enum class HostLayout {
    None,              // no host: the view stays a top-level window
    WallpaperWorker,   // child of the top-level wallpaper worker
    ProgramManager,    // child of the program manager, just below the icon view
};

HostLayout chooseHostLayout(const ShellTree& tree);
