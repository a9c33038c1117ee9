#include "win32/DesktopRepaint.h"

#include <windows.h>

void repaintUserWallpaper()
{
    // Setting the wallpaper to the path it already has leaves the setting as
    // it was; SPIF_SENDCHANGE makes the shell hear WM_SETTINGCHANGE and paint.
    wchar_t path[MAX_PATH] = {};
    if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0))
        return;
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}
