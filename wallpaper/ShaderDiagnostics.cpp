/*
 * Turns the free-form logs of several GL drivers into diagnostics placed in the wallpaper's own
 * file. diagnoseBuild() runs the vertex, fragment and link logs in that order through
 * parseDriverLog(), which tries one pattern per driver style on each line. Fragment messages are
 * then moved through the wrapper's line map, while link messages, which carry no line, are placed
 * by searching the file for an identifier they quote. Lines and columns count from 1, and 0 means
 * that no place is known.
 */
#include "wallpaper/ShaderDiagnostics.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

namespace {

std::string trim(const std::string& s)
{
    std::size_t begin = 0, end = s.size();
    // The casts matter: isspace() is undefined for negative values, which a plain char can hold
    // for bytes outside ASCII. A string of blanks comes back empty.
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

Severity severityOf(std::string word)
{
    // Matching a part of the word lets "fatal error" count as an error; a word with neither term
    // becomes a note.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    if (word.find("error") != std::string::npos)
        return Severity::Error;
    if (word.find("warning") != std::string::npos)
        return Severity::Warning;
    return Severity::Note;
}

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Position of name as a whole word in line, or npos.
std::size_t findWord(const std::string& line, const std::string& name, std::size_t from = 0)
{
    // Searching "color col" for "col" rejects the hit at 0, because an "o" follows it, and goes on
    // to the one at 6.
    for (std::size_t at = line.find(name, from); at != std::string::npos; at = line.find(name, at + 1)) {
        const bool startOk = at == 0 || !isIdentifierChar(line[at - 1]);
        const std::size_t after = at + name.size();
        const bool endOk = after >= line.size() || !isIdentifierChar(line[after]);
        if (startOk && endOk)
            return at;
    }
    return std::string::npos;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // getline() splits at the line feed only, so text with Windows line ends would otherwise
        // keep a carriage return on each line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Identifiers a link message quotes, as Mesa (`name') and others ("name", 'name') quote them.
std::vector<std::string> quotedIdentifiers(const std::string& message)
{
    // The opening and closing marks need not be the same character, which is what lets Mesa's
    // mixed pair match; the capture leaves both out.
    static const std::regex quoted(R"([`'"]([A-Za-z_][A-Za-z0-9_]*)['"])");
    std::vector<std::string> names;
    for (std::sregex_iterator it(message.begin(), message.end(), quoted), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

} // namespace

std::string formatDiagnostic(const Diagnostic& d)
{
    std::string out = d.file;
    if (d.line > 0) {
        out += ":" + std::to_string(d.line);
        if (d.column > 0)
            out += ":" + std::to_string(d.column);
    }
    switch (d.severity) {
    case Severity::Error: out += ": error: "; break;
    case Severity::Warning: out += ": warning: "; break;
    case Severity::Note: out += ": note: "; break;
    }
    return out + d.message;
}

std::vector<Diagnostic> parseDriverLog(const std::string& file, const std::string& text, const std::string& log)
{
    // Mesa: 0:12(5): error: message
    static const std::regex mesa(R"(^\s*\d+:(\d+)\((\d+)\)\s*:\s*([A-Za-z ]*?)\s*:\s*(.*)$)");
    // NVIDIA: 0(12) : error C0000: message
    static const std::regex nvidia(R"(^\s*\d+\((\d+)\)\s*:\s*((?:fatal )?error|warning)\s*(.*)$)", std::regex::icase);
    // AMD, Intel on Windows: ERROR: 0:12: message
    static const std::regex amd(R"(^\s*(ERROR|WARNING)\s*:\s*\d+:(\d+)\s*:\s*(.*)$)", std::regex::icase);
    // Link logs: error: message
    static const std::regex bare(R"(^\s*(error|warning)\s*:\s*(.*)$)", std::regex::icase);

    std::vector<Diagnostic> out;
    for (const std::string& raw : splitLines(log)) {
        const std::string line = trim(raw);
        if (line.empty())
            continue;
        Diagnostic d;
        d.file = file;
        std::smatch m;
        // The order of the patterns matters: "ERROR: 0:12: message" also fits the bare one, which
        // would leave the position inside the message and the line at 0, so bare comes last.
        if (std::regex_match(line, m, mesa)) {
            d.line = std::stoi(m[1]);
            d.column = std::stoi(m[2]);
            d.severity = severityOf(m[3]);
            d.message = trim(m[4]);
        } else if (std::regex_match(line, m, nvidia)) {
            d.line = std::stoi(m[1]);
            d.severity = severityOf(m[2]);
            d.message = trim(m[3]);
            // In "0(12) : error: message" the colon after the word lands in the captured text and
            // is taken off here; in the form with a code, the code stays part of the message.
            if (!d.message.empty() && d.message[0] == ':')
                d.message = trim(d.message.substr(1));
        } else if (std::regex_match(line, m, amd)) {
            d.severity = severityOf(m[1]);
            d.line = std::stoi(m[2]);
            d.message = trim(m[3]);
        } else if (std::regex_match(line, m, bare)) {
            d.severity = severityOf(m[1]);
            d.message = trim(m[2]);
            // The first quoted name that occurs in text gives the place. Callers turn this search
            // off by passing an empty text, in which no name is found.
            for (const std::string& name : quotedIdentifiers(d.message)) {
                const Position at = findDeclaration(text, name);
                if (at.line > 0) {
                    d.line = at.line;
                    d.column = at.column;
                    break;
                }
            }
        } else {
            // A line that fits no pattern is kept whole as a note, so nothing but blank lines is
            // lost from the log.
            d.severity = Severity::Note;
            d.message = line;
        }
        // Some drivers say line 0 for "somewhere in the file".
        if (d.line <= 0)
            d.line = d.column = 0;
        out.push_back(std::move(d));
    }
    return out;
}

Position findDeclaration(const std::string& text, const std::string& name)
{
    if (name.empty())
        return {};
    const std::vector<std::string> lines = splitLines(text);
    Position firstUse;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // Cutting the line at "//" keeps a name mentioned in a trailing comment from passing for a
        // use.
        const std::size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        const std::size_t at = findWord(line, name);
        if (at == std::string::npos)
            continue;
        // In "uniform float speed;" the name is at index 14, so the column is 15.
        const Position here{static_cast<int>(i) + 1, static_cast<int>(at) + 1};
        for (const char* qualifier : {"uniform", "varying", "attribute"}) {
            const std::size_t q = findWord(line, qualifier);
            if (q != std::string::npos && q < at)
                return here;
        }
        if (firstUse.line == 0)
            firstUse = here;
    }
    return firstUse;
}

namespace {

// A fragment message in the wrapped text's lines, moved to where its line came from.
void locateInFile(Diagnostic& d, const BuildOrigin& origin)
{
    // Without a map the driver compiled the file's text as it is, so its lines already fit.
    if (!origin.map)
        return;
    SourcePosition at = origin.map->locate(d.line, d.column);
    // Line 1 of a wrapped text is the wrapper's #version line, ahead of every #line: a message
    // there about the version is the wrapper's, not about the file's first line.
    if (d.line == 1 && (d.message.find("version") != std::string::npos || d.message.find("GLSL 3.30") != std::string::npos))
        at = SourcePosition{SourcePosition::Origin::Wrapper, 0, 0};
    switch (at.origin) {
    case SourcePosition::Origin::File: break;
    case SourcePosition::Origin::Common: d.file = origin.commonFile; break;
    case SourcePosition::Origin::Wrapper:
        d.message = std::string("in the lines the wallpaper adds around a ") + dialectName(origin.dialect) +
                    " shader: " + d.message;
        break;
    }
    // Written for all three origins, so a message about the wrapper's lines does not keep a line
    // number that would point into the file.
    d.line = at.line;
    d.column = at.column;
}

} // namespace

std::vector<Diagnostic> diagnoseBuild(const std::string& file, const std::string& text, const BuildLogs& logs,
                                      bool built, const BuildOrigin& origin)
{
    const bool ours = origin.dialect == ShaderDialect::Ours;
    const std::string vertexProgram = ours ? "the built-in vertex program" : "the wallpaper's vertex program";
    std::vector<Diagnostic> out;
    for (Diagnostic d : parseDriverLog(file, std::string(), logs.vertex)) {
        // These positions belong to the vertex text, not to the file being reported on, so they
        // are cleared and the prefix says where the message comes from. The empty text passed
        // above likewise stops a quoted name from being looked up in the file.
        d.line = d.column = 0;
        d.message = (ours ? "built-in vertex program: " : "the wallpaper's vertex program: ") + d.message;
        out.push_back(d);
    }
    // A message with no line is placed by the identifier it quotes only in a text whose lines are
    // the driver's: through a wrapper, a place found in the file's text would be moved once more.
    for (Diagnostic d : parseDriverLog(file, origin.map ? std::string() : text, logs.fragment)) {
        locateInFile(d, origin);
        out.push_back(d);
    }
    if (logs.vertexCompiled && logs.fragmentCompiled) {
        // The full text is right here even with a map: a place found by name is already in the
        // file's lines, and these messages do not pass through locateInFile().
        for (const Diagnostic& d : parseDriverLog(file, text, logs.link))
            out.push_back(d);
    }
    // Warnings and notes do not explain a failure, so a failed build with only those still gets a
    // message of its own.
    const bool named = std::any_of(out.begin(), out.end(), [](const Diagnostic& d) { return d.severity == Severity::Error; });
    if (!built && !named) {
        Diagnostic d;
        d.file = file;
        // The fragment stage is asked first, so when neither stage compiled the message speaks of
        // the file's own shader. With no GL functions loaded both flags are unset and the same
        // text results.
        d.message = !logs.fragmentCompiled ? "does not compile (the driver gave no reason)"
                    : !logs.vertexCompiled ? vertexProgram + " does not compile (the driver gave no reason)"
                                           : "does not link with " + vertexProgram + " (the driver gave no reason)";
        out.push_back(d);
    }
    return out;
}
