#include <windows.h>

#include "win32/AppDelegate.h"
#include "win32/DesktopRepaint.h"

// One copy per logon session: the mutex name has no namespace prefix, so it lives in the session's
// local namespace. It is only a marker; nobody waits on it, and it goes away with the process.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    HANDLE instanceMutex = CreateMutexW(nullptr, FALSE, L"NimboWallpaper");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(instanceMutex);
        return 0;
    }

    int result;
    {
        AppDelegate app;
        result = cocos2d::Application::getInstance()->run();
    }
    // The view window is gone by now; the desktop would otherwise keep its last frame.
    repaintUserWallpaper();
    return result;
}
