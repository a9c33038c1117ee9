// render_help: a build step that writes what is made from the help table.
//   render_help man VERSION            the manual page, nimbo-wallpaper(1)
//   render_help completion TEMPLATE    the bash completion: TEMPLATE with its @WORDS@ filled in

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramHelp.h"
#include "control/ControlProtocol.h"
#include "wallpaper/Wallpapers.h"

namespace {

// Cuts text at each separator and drops the empty pieces, so doubled or leading separators add
// nothing: "a||b" split at '|' gives "a" and "b".
std::vector<std::string> words(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::string word;
    std::istringstream in(text);
    while (std::getline(in, word, separator))
        if (!word.empty())
            out.push_back(word);
    return out;
}

// Puts a space before each word except where out is still empty, so the list has no leading or
// trailing space and an empty list gives "".
std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& word : list)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The words of the completion, each list taken from the forms of the table.
std::string completion(std::string script)
{
    std::vector<std::string> commands, options, backends, setOptions, wallpapers;
    const HelpSection& commandRows = helpSection(HelpPart::Commands);
    for (std::size_t i = 0; i < commandRows.count; ++i) {
        const std::vector<std::string> form = words(commandRows.rows[i].form, ' ');
        if (form.empty())
            continue;
        commands.push_back(form[0]);
        // Looks at a copy of each word, since the bracket is cut off it: "set NAME [--output
        // OUTPUT]" splits into "set", "NAME", "[--output" and "OUTPUT]", and only "--output"
        // passes the test below.
        for (std::string word : form) {
            if (word.front() == '[')
                word.erase(0, 1);
            if (word.rfind("--", 0) == 0)
                setOptions.push_back(word);
        }
    }
    const HelpSection& optionRows = helpSection(HelpPart::StartOptions);
    for (std::size_t i = 0; i < optionRows.count; ++i) {
        const std::vector<std::string> form = words(optionRows.rows[i].form, ' ');
        options.push_back(form[0]);
        // The values come from the same form: "--backend a|b" has "a|b" as its second word, which
        // splits into "a" and "b".
        if (form[0] == "--backend" && form.size() > 1)
            backends = words(form[1], '|');
    }
    for (int32_t i = 0; i < kWallpaperCount; ++i)
        wallpapers.push_back(wallpaperName(i));

    const std::pair<const char*, std::string> fills[] = {
        {"@COMMANDS@", joined(commands)},     {"@START_OPTIONS@", joined(options)},
        {"@BACKENDS@", joined(backends)},     {"@SET_OPTIONS@", joined(setOptions)},
        {"@WALLPAPERS@", joined(wallpapers)},
    };
    // Each search resumes behind the text just put in, so a value is not searched again for its
    // own key. A key that the template lacks is passed over.
    for (const auto& [key, value] : fills)
        for (std::size_t at = script.find(key); at != std::string::npos; at = script.find(key, at + value.size()))
            script.replace(at, std::string(key).size(), value);
    return script;
}

} // namespace

int main(int argc, char** argv)
{
    // Anything but two arguments leaves what empty, which matches neither command and ends in the
    // usage line with exit code 2. Both branches may therefore read argv[2].
    const std::string what = argc == 3 ? argv[1] : "";
    if (what == "man") {
        std::fputs(manPage(argv[2]).c_str(), stdout);
        return 0;
    }
    if (what == "completion") {
        std::ifstream in(argv[2]);
        if (!in) {
            std::fprintf(stderr, "render_help: cannot read %s\n", argv[2]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::fputs(completion(text.str()).c_str(), stdout);
        return 0;
    }
    std::fputs("usage: render_help man VERSION | completion TEMPLATE\n", stderr);
    return 2;
}
