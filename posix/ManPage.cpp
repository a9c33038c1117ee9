// The manual page, rendered from the help table: the same rows as --help, with the files and the
// environment that only the page has room for.

#include <cctype>

#include "ProgramHelp.h"

namespace {

// Text for roff: a backslash is doubled, a hyphen is a minus sign (so that copied options work),
// and a line that would start with a control character is made plain text.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

bool isPlaceholder(const std::string& word)
{
    bool letters = false;
    for (char c : word) {
        if (std::isupper(static_cast<unsigned char>(c)))
            letters = true;
        else if (c != '_')
            return false;
    }
    return letters;
}

// A form in the page's type: what is typed as it stands in bold, the values to fill in italic
// (only where a form has values: a file or a variable is all literal), brackets and bars upright.
std::string typeset(const std::string& form, bool hasValues = true)
{
    std::string out;
    std::string word;
    auto flush = [&]() {
        if (word.empty())
            return;
        out += (hasValues && isPlaceholder(word) ? "\\fI" : "\\fB") + escaped(word) + "\\fR";
        word.clear();
    };
    for (char c : form) {
        if (c == '[' || c == ']' || c == '|' || c == ' ' || c == ',') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

} // namespace

std::string manPage(const std::string& version)
{
    std::string page;
    page += ".TH NIMBO\\-WALLPAPER 1 \"\" \"Nimbo Wallpaper " + escaped(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\nnimbo\\-wallpaper \\- " + escaped(kProgramSummary) + "\n";

    page += ".SH SYNOPSIS\n";
    const HelpSection& commands = helpSection(HelpPart::Commands);
    const HelpSection& options = helpSection(HelpPart::StartOptions);
    for (std::size_t i = 0; i < commands.count; ++i) {
        page += i ? ".br\n" : "";
        page += "\\fBnimbo\\-wallpaper\\fR";
        if (*commands.rows[i].form) {
            page += " " + typeset(commands.rows[i].form);
        } else {
            for (std::size_t j = 0; j < options.count; ++j)
                page += " [" + typeset(options.rows[j].form) + "]";
        }
        page += "\n";
    }
    page += ".SH DESCRIPTION\n" + escaped(kProgramDescription) + "\n";

    for (std::size_t s = 0; s < kHelpSectionCount; ++s) {
        const auto part = static_cast<HelpPart>(s);
        const HelpSection& section = helpSection(part);
        const bool hasValues = part == HelpPart::Commands || part == HelpPart::StartOptions;
        page += ".SH " + std::string(section.title) + "\n";
        for (std::size_t i = 0; i < section.count; ++i) {
            const HelpRow& row = section.rows[i];
            const std::string form = *row.form ? typeset(row.form, hasValues) : "\\fBnimbo\\-wallpaper\\fR";
            page += ".TP\n" + form + "\n" + escaped(row.text) + "\n";
        }
    }
    page += ".SH SEE ALSO\n\\fBsystemctl\\fR(1), \\fBsway\\fR(5)\n";
    return page;
}
