#include "win32/HostLayout.h"

HostLayout chooseHostLayout(const ShellTree& tree)
{
    if (!tree.programManager)
        return HostLayout::None;
    // The older tree wins wherever it exists: the program manager then holds
    // no icon view of its own.
    if (tree.wallpaperWorker)
        return HostLayout::WallpaperWorker;
    // In the newer tree the program manager draws the wallpaper itself, with
    // its "WorkerW" child at the bottom. Some builds never make that child;
    // the view still belongs just below the icon view, so only the icon view
    // decides.
    if (tree.iconViewInProgman)
        return HostLayout::ProgramManager;
    return HostLayout::None;
}
