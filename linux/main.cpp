// nimbo-wallpaper: the wallpapers on a Wayland desktop with layer-shell.
//
//   nimbo-wallpaper                               starts the wallpaper (Solid_Bubbles everywhere)
//   nimbo-wallpaper set NAME [--output OUTPUT]    NAME: Clouds_3D, Clouds_3D.fsh or 0-8
//   nimbo-wallpaper list | query | quit
//
// Exit codes: 0 done; 1 refused by the wallpaper, no layer-shell compositor, or the connection to
// it lost; 2 a bad command line; 3 no wallpaper running; 4 the exchange with it broke.

#include <cstdio>
#include <string>
#include <vector>

#include "ControlSocket.h"
#include "ResourceRoot.h"
#include "WallpaperDaemon.h"
#include "ProgramHelp.h"
#include "control/ControlProtocol.h"

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

int control(const std::vector<std::string>& arguments)
{
    std::string error;
    const std::string request = requestFromArguments(arguments, error);
    if (request.empty()) {
        std::fprintf(stderr, "nimbo-wallpaper: %s\n", error.c_str());
        return kUsage;
    }
    std::string reply;
    const int sent = sendControlRequest(request, reply, error);
    if (sent != 0) {
        std::fprintf(stderr, "nimbo-wallpaper: %s\n", error.c_str());
        return sent;
    }
    std::string text;
    const ReplyKind kind = readControlReply(reply, text);
    if (kind != ReplyKind::Ok) {
        std::fprintf(stderr, "nimbo-wallpaper: %s\n", text.c_str());
        return kind == ReplyKind::Refused ? kRefused : kBrokenSocket;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (argc > 1)
        return control(std::vector<std::string>(argv + 1, argv + argc));
    chooseResourceRoot();
    WallpaperDaemon daemon;
    return daemon.run();
}
