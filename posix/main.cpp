// nimbo-wallpaper: the wallpapers on a Linux desktop, Wayland with layer-shell or X11 (the
// backend table says which the build has).
//
//   nimbo-wallpaper [--backend NAME] [--no-tray]  starts the wallpaper (Solid_Bubbles everywhere)
//   nimbo-wallpaper set NAME [--output OUTPUT]    NAME: Clouds_3D, Clouds_3D.fsh or its index; a
//                                                 path to a shader file or wallpaper folder; or the
//                                                 name of one in ~/.local/share/nimbo-wallpaper/shaders
//   nimbo-wallpaper list | query | quit
//
// ProgramHelp.cpp writes all of it down for --help and the manual page.
//
// Exit codes: 0 done; 1 refused by the wallpaper, no desktop to start on, or the connection to
// it lost; 2 a bad command line; 3 no wallpaper running; 4 the exchange with it broke.

#include <cstdio>
#include <string>
#include <vector>

#include "ControlSocket.h"
#include "DesktopBackends.h"
#include "ProgramHelp.h"
#include "ResourceRoot.h"
#include "UserFolder.h"
#include "WallpaperLoop.h"
#include "control/ControlProtocol.h"

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

void say(const std::string& line)
{
    std::fprintf(stderr, "nimbo-wallpaper: %s\n", line.c_str());
}

// The request goes to the wallpaper of the first display, in the table's order, that has one.
int send(const std::string& request, std::string& reply, std::string& error)
{
    std::string firstError;
    int first = -1;
    for (const DesktopBackendRow& row : desktopBackends()) {
        const char* display = displayOf(row);
        if (!display)
            continue;
        const int sent = sendControlRequest(display, request, reply, error);
        if (sent != kNotRunning)
            return sent;
        if (first < 0) {
            first = sent;
            firstError = error;
        }
    }
    if (first < 0) {
        error = "no nimbo-wallpaper is running: " + desktopBackends().unsetVariables();
        return kNotRunning;
    }
    error = firstError;
    return first;
}

int control(const std::vector<std::string>& arguments)
{
    std::string error;
    const std::string request = requestFromArguments(arguments, error, resolveWallpaperWord);
    if (request.empty()) {
        say(error);
        return kUsage;
    }
    std::string reply;
    const int sent = send(request, reply, error);
    if (sent != 0) {
        say(error);
        return sent;
    }
    std::string text;
    const ReplyKind kind = readControlReply(reply, text);
    if (kind != ReplyKind::Ok) {
        say(text);
        return kind == ReplyKind::Refused ? kRefused : kBrokenSocket;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    // A command line that starts with an option starts the wallpaper; the options are
    // --backend NAME and --no-tray, each at most once, in any order.
    WallpaperLoop::Options options;
    if (!arguments.empty() && arguments[0].rfind("--", 0) != 0)
        return control(arguments);
    bool noTray = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--no-tray" && !noTray) {
            noTray = true;
        } else if (arguments[i] == "--backend" && options.backend.empty()) {
            if (i + 1 == arguments.size() || !desktopBackends().find(arguments[i + 1])) {
                say("--backend takes " + desktopBackends().names());
                return kUsage;
            }
            options.backend = arguments[++i];
        } else {
            say("'" + arguments[i] + "' is not a start option (--backend NAME, --no-tray; --help for more)");
            return kUsage;
        }
    }
    options.tray = !noTray;
    chooseResourceRoot();
    WallpaperLoop wallpaper;
    return wallpaper.run(options);
}
