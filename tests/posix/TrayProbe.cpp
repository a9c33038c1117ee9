// The tray alone, for tray_test.sh: the menu of nimbo-wallpaper on the session bus, served from a
// ppoll loop as the program serves it. A wallpaper choice prints "show INDEX"; exit ends the probe
// with 0. Without a session bus it prints "no tray" and waits all the same, as the program runs on.
//
// The user's own wallpapers come from the user's folder, as the program's do. The probe builds no
// shaders: it refuses a file with an "#error" directive, as every GLSL compiler does, and prints
// "refused NAME"; any other prints "show NAME".

#include <poll.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TrayMenuModel.h"
#include "UserFolder.h"
#include "tray/Tray.h"

namespace {

class PrintedActions final : public TrayActions {
public:
    void showOnEveryMonitor(int32_t wallpaper) override
    {
        std::printf("show %d\n", wallpaper);
        std::fflush(stdout);
    }
    std::vector<TrayOwnRow> ownWallpapers() override
    {
        listed = mine.list();
        return ownTrayRows(listed);
    }
    void showOwnOnEveryMonitor(std::size_t place) override
    {
        if (place >= listed.size())
            return;
        std::ifstream file(listed[place].path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const bool builds = file && text.find("#error") == std::string::npos;
        if (builds)
            mine.shown(listed[place]);
        else
            mine.refuse(listed[place]);
        std::printf("%s %s\n", builds ? "show" : "refused", listed[place].name.c_str());
        std::fflush(stdout);
    }
    void exit() override { done = true; }
    bool done = false;
    UserWallpapers mine;
    std::vector<UserWallpaper> listed;
};

} // namespace

int main()
{
    PrintedActions actions;
    actions.mine.setFolder(userWallpaperFolder(), false);
    std::unique_ptr<StatusNotifierTray> tray = StatusNotifierTray::open(wallpaperTrayMenu(userPrefersChinese()), actions);
    if (!tray) {
        std::puts("no tray");
        std::fflush(stdout);
    }
    while (!actions.done) {
        pollfd fd{tray ? tray->fd() : -1, tray ? tray->events() : short(0), 0};
        const long long us = tray ? tray->timeoutUs() : -1;
        const timespec timeout{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000L};
        if (ppoll(&fd, 1, us < 0 ? nullptr : &timeout, nullptr) < 0)
            return 1;
        if (tray)
            tray->process();
    }
    return 0;
}
