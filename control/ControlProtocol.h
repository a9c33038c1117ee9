#pragma once

// The command-line control of a running wallpaper: the requests that `nimbo-wallpaper set`,
// `list`, `query` and `quit` send, and the replies they print. Portable: the socket that carries
// them belongs to the platform side, which only moves bytes and calls handleControlRequest.
//
// On the wire a request is one line of words separated by single spaces, at most
// kMaxRequestBytes long with its newline:
//     set INDEX [OUTPUT]      set /PATH [OUTPUT]      list      query      quit
// A PATH is a user's own wallpaper, a file or a folder, absolute (the command line makes it so,
// and finds a name in the user's folder): its bytes outside printable ASCII, its spaces and its
// '%' go as %XX. A reply is "ok\n" followed by the text to print, or one line "error MESSAGE\n".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kMaxRequestBytes = 4096;

struct ControlRequest {
    enum class Kind { Set, List, Query, Quit };
    Kind kind = Kind::List;
    int32_t wallpaper = -1;  // Set: a valid wallpaper index, or -1 for a file
    std::string file;        // Set: a user's wallpaper by its absolute path
    std::string output;      // Set: one output's name, or empty for every output
};

// What a running wallpaper reports about one output.
struct OutputStatus {
    std::string name;
    int width = 0;   // pixels
    int height = 0;
    int32_t wallpaper = -1;
    std::string file;      // the user's wallpaper it shows, when wallpaper is -1
    bool drawing = false;  // false while the compositor sends the surface no frame callbacks
    bool failed = false;   // its wallpaper could not be shown, so it shows nothing
    uint64_t framesDrawn = 0;
    float scale = 1.0f;           // the render scale its wallpaper is drawn at
    double framesPerSecond = 0.0; // drawn over the last second
    int frameRate = 60;           // at most, as the power allows
};

// A wallpaper that list names: one of the nine (its index), or one of the user's own (index -1).
struct ListedWallpaper {
    int32_t wallpaper = -1;
    std::string name;
    std::string file;     // a user's: its path, as OutputStatus::file gives it
    std::string dialect;  // one word: ours, shadertoy, book-of-shaders, glsl-sandbox, folder, unreadable
};

// What the request handler may do to the running wallpaper.
class ControlTarget {
public:
    virtual ~ControlTarget() = default;
    virtual std::vector<OutputStatus> outputStatus() const = 0;
    // Shows the wallpaper on the named output, or on every output when output is empty. False
    // when no output has that name, or, with one line in problem, when the wallpaper cannot be
    // shown; either way every output keeps what it shows.
    virtual bool showWallpaper(int32_t wallpaper, const std::string& output, std::string& problem) = 0;
    // The same for a user's wallpaper by its absolute path.
    virtual bool showWallpaperFile(const std::string& path, const std::string& output, std::string& problem) = 0;
    // Every wallpaper there is to choose: the nine in index order, then the user's own by name.
    virtual std::vector<ListedWallpaper> wallpapers() const = 0;
    virtual void quit() = 0;
};

// The short name of a wallpaper, its shader file's name without folder or extension
// ("Clouds_3D"); empty outside the catalogue.
std::string wallpaperName(int32_t wallpaper);

// A wallpaper index from its short name, its file name ("Clouds_3D.fsh") or its index as
// decimal digits ("1"); -1 when it names none. Names are matched exactly, case included.
int32_t wallpaperFromName(std::string_view name);
// An index below count written in plain decimal digits ("0", "11"; not "04", "+1" or "1x"), or -1.
int32_t wallpaperIndexFromDigits(std::string_view digits, int32_t count);

// The name list and query print for a user's wallpaper: its file name without folder or extension.
std::string userWallpaperName(const std::string& path);

// What a word of `set` names when it is none of the nine: the absolute path of a file or folder
// (a path as given, or a name in the user's own folder), or empty when it names nothing.
using WallpaperPathResolver = std::string (*)(const std::string& word);

// The request line for a command line's arguments after the program name, or an empty string
// with a one-line reason in error.
std::string requestFromArguments(const std::vector<std::string>& arguments, std::string& error,
                                 WallpaperPathResolver resolve = nullptr);

// Parses one request line (without its newline). False with a one-line reason in error.
bool parseControlRequest(std::string_view line, ControlRequest& request, std::string& error);

// Carries out one request line against target and returns the whole reply.
std::string handleControlRequest(std::string_view line, ControlTarget& target);

// Splits a reply into what to print and how the request went: the text of an Ok reply, the
// wallpaper's reason for a Refused one, and a reason of our own for a reply in neither form.
enum class ReplyKind { Ok, Refused, Garbled };
ReplyKind readControlReply(std::string_view reply, std::string& text);
