#pragma once

// nimbo-wallpaper's command line, written down once: --help prints it, the build renders the
// manual page from it (ManPage.cpp) and takes the bash completion's words from it, so none of
// the three can say what the others do not.
//
// A form is what the user types after the program's name; words in capitals stand for a value
// ("set NAME [--output OUTPUT]"), and "a|b" lists the values there are.

#include <cstddef>
#include <string>

struct HelpRow {
    const char* form;  // a command, an option, an exit code, a file or a variable
    const char* text;  // one line of what it is or does
};

struct HelpSection {
    const char* title;  // the manual page's section
    const HelpRow* rows;
    std::size_t count;
};

// The one-line summary, and the paragraph the manual page opens with.
extern const char* const kProgramSummary;
extern const char* const kProgramDescription;

// In this order: commands, start options, exit status, files, environment.
enum class HelpPart { Commands, StartOptions, ExitStatus, Files, Environment };
const HelpSection& helpSection(HelpPart part);
inline constexpr std::size_t kHelpSectionCount = 5;

// What --help prints: the commands and start options as usage lines, then the exit codes.
std::string helpText();

// The manual page nimbo-wallpaper(1) in roff (man macros).
std::string manPage(const std::string& version);
