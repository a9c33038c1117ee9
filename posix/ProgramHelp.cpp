/*
 * Holds the program's help as tables of form and text, and renders them as the --help output.
 * helpText() prints the commands, options and exit status; the files and environment rows reach
 * the reader through manPage(), which walks the sections by way of helpSection(). Both renderers
 * read the same rows, so a changed row shows up in both.
 */
#include "ProgramHelp.h"

#include <cstring>
#include <iterator>

const char* const kProgramSummary = "live shader wallpapers on Linux desktops";

const char* const kProgramDescription =
    "nimbo-wallpaper draws an animated GLSL wallpaper on every monitor of a Wayland desktop with "
    "layer-shell (sway, Hyprland, river, Wayfire, labwc, niri) or of an X11 desktop, and puts an "
    "icon in the tray whose menu shows a wallpaper on every monitor or ends the program. Started "
    "without a command it runs until told to quit; a second start for the same display leaves "
    "the running one alone and ends at once. The commands reach the running wallpaper through a "
    "socket that only its user can open.";

namespace {

// An empty form stands for the start without a command; helpText() and manPage() put the start
// options in its place. In the forms here and in kStartOptions the manual page sets words of
// capitals and underscores as values to fill in, so literal words need lower case.
const HelpRow kCommands[] = {
    {"", "start the wallpaper: Solid_Bubbles on every output, and a tray icon"},
    {"set NAME [--output OUTPUT]",
     "show a wallpaper (a name from list, 0-8, or the path of a shader file or wallpaper folder) everywhere, "
     "or on one output"},
    {"list", "the wallpapers with their dialects, the nine and your own, and which outputs show each"},
    {"query", "the outputs: size, drawing, paused or failed, frames drawn"},
    {"quit", "end the wallpaper"},
};

const HelpRow kStartOptions[] = {
    {"--backend wayland|x11", "the desktop to start on (by default Wayland where WAYLAND_DISPLAY is set, else X11)"},
    {"--no-tray", "start without the tray icon"},
    {"--help", "print these lines"},
};

// helpText() starts these texts at column 6, so a form of up to two characters shares a line with
// its text.
const HelpRow kExitStatus[] = {
    {"0", "done; also when a wallpaper already runs on this display, and after quit, INT or TERM"},
    {"1", "the wallpaper refused the request (no such output, a wallpaper that cannot be shown: its first "
          "error as FILE:LINE:COL), there is no desktop to start on (yet), or the connection to it was lost"},
    {"2", "a bad command line: an unknown command or option, no such wallpaper"},
    {"3", "no wallpaper is running"},
    {"4", "the exchange with the running wallpaper broke"},
};

const HelpRow kFiles[] = {
    {"/usr/share/nimbo-wallpaper/Shaders/", "the wallpapers, one GLSL fragment shader each"},
    {"$XDG_DATA_HOME/nimbo-wallpaper/shaders/",
     "your own wallpapers (by default ~/.local/share/...): shader files of any dialect and wallpaper folders"},
    {"$XDG_RUNTIME_DIR/nimbo-wallpaper/", "the control socket, in a folder only its user can open"},
    {"/usr/lib/systemd/user/nimbo-wallpaper.service",
     "the user service: systemctl --user enable --now nimbo-wallpaper"},
};

const HelpRow kEnvironment[] = {
    {"WAYLAND_DISPLAY", "the Wayland display to draw on; it also names the control socket"},
    {"DISPLAY", "the X11 display, when there is no Wayland display"},
    {"XDG_RUNTIME_DIR", "where the control socket lives"},
    {"XDG_DATA_HOME", "where your own wallpapers are looked for"},
    {"LC_ALL, LC_MESSAGES, LANG", "the first that is set chooses the tray menu's language: Chinese for zh_*, else English"},
    {"DBUS_SESSION_BUS_ADDRESS", "the session bus that the tray icon is offered on"},
};

// Indexed by HelpPart without a range check, so the rows must keep the order of that enum. An
// entry left out at the end would be zero-filled, with a null title.
const HelpSection kSections[kHelpSectionCount] = {
    {"COMMANDS", kCommands, std::size(kCommands)},
    {"OPTIONS", kStartOptions, std::size(kStartOptions)},
    {"EXIT STATUS", kExitStatus, std::size(kExitStatus)},
    {"FILES", kFiles, std::size(kFiles)},
    {"ENVIRONMENT", kEnvironment, std::size(kEnvironment)},
};

// "  FORM  TEXT" with TEXT in a column, wrapped at kWidth; a form too long for the column gets a
// line of its own.
constexpr std::size_t kWidth = 100;

void appendRow(std::string& out, const std::string& lead, const std::string& form, const char* text,
               std::size_t column)
{
    out += lead + form;
    std::size_t used = lead.size() + form.size();
    // At least two spaces must separate form and text. With column 26 and a lead of 2, a form of
    // 22 characters just fits (2 + 22 + 2 = 26) and one of 23 pushes the text to the next line.
    if (used + 2 > column) {
        out += '\n';
        used = 0;
    }
    out.append(column - used, ' ');
    used = column;
    const std::string words(text);
    std::size_t at = 0;
    while (at < words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string::npos)
            end = words.size();
        // used > column means the line already holds a word, so a word too long for the width is
        // still placed instead of wrapping again and again. The 1 is the joining space: at used =
        // 95 a word of 4 ends at exactly 100 and stays, one of 5 wraps.
        if (used > column && used + 1 + (end - at) > kWidth) {
            out += '\n' + std::string(column, ' ');
            used = column;
        } else if (used > column) {
            out += ' ';
            ++used;
        }
        out.append(words, at, end - at);
        used += end - at;
        // Steps over the space; after the last word this lands past the end and stops the loop.
        at = end + 1;
    }
    out += '\n';
}

} // namespace

const HelpSection& helpSection(HelpPart part)
{
    return kSections[static_cast<std::size_t>(part)];
}

std::string helpText()
{
    const std::string program = "nimbo-wallpaper";
    std::string options;
    // --help prints and ends instead of starting the wallpaper, so the usage line for a start
    // leaves it out.
    for (const HelpRow& row : kStartOptions)
        if (std::strcmp(row.form, "--help") != 0)
            options += " [" + std::string(row.form) + "]";

    std::string out;
    const char* lead = "usage: ";
    for (const HelpRow& row : kCommands) {
        out += lead + (*row.form ? program + " " + row.form : program + options) + "\n";
        out += "         " + std::string(row.text) + "\n";
        // Seven spaces, as wide as "usage: ", so the program names line up below each other.
        lead = "       ";
    }
    out += "\noptions, given at start:\n";
    for (const HelpRow& row : kStartOptions)
        appendRow(out, "  ", row.form, row.text, 26);
    out += "\nexit status:\n";
    for (const HelpRow& row : kExitStatus)
        appendRow(out, "  ", row.form, row.text, 6);
    return out;
}
