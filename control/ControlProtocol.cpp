/*
 * Turns command-line words into one-line text requests, carries such requests out on a
 * ControlTarget, and reads the replies. On the sending side requestFromArguments builds the line
 * that parseControlRequest takes apart on the other; both look wallpapers up with
 * wallpaperFromName, and a path crosses as one word through encodePath and decodePath.
 * handleControlRequest parses, calls the target and builds a reply opening with "ok" or "error",
 * the two forms readControlReply tells apart. No state is kept between calls, so a change to the
 * format has to be made on both sides.
 */
#include "control/ControlProtocol.h"

#include <algorithm>
#include <cstdio>

#include "wallpaper/WallpaperCatalogue.h"

namespace {

// The words are views into line, which must outlive them. Each single space separates, so "set  1"
// with two spaces gives "set", "" and "1", and the callers refuse the empty word instead of
// skipping it.
std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    // The <= lets a trailing space yield a last empty word, and makes an empty line yield one
    // empty word, so the result is never empty. At the end, start becomes size + 1 and the loop
    // stops.
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Output names travel as one word of a request line: printable ASCII without spaces.
bool isPlainWord(std::string_view word)
{
    if (word.empty())
        return false;
    for (unsigned char c : word)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

// A path as one word of a request line: printable ASCII but space and '%' as they are, every
// other byte as %XX.
std::string encodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string word;
    word.reserve(path.size());
    // Unsigned, so that c >> 4 stays within the hex table for bytes from 0x80 up: 0xC3 becomes
    // "%C3". A path "/a b%" becomes "/a%20b%25".
    for (unsigned char c : path) {
        if (c > ' ' && c < 0x7f && c != '%') {
            word += static_cast<char>(c);
        } else {
            word += '%';
            word += hex[c >> 4];
            word += hex[c & 0xf];
        }
    }
    return word;
}

// Takes lower-case digits too, though encodePath writes upper-case ones; -1 marks a character that
// is no digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// False for a word that is not encodePath's: a stray '%', or a NUL, which no path holds.
bool decodePath(std::string_view word, std::string& path)
{
    // On failure path keeps what was decoded so far, so use it only after a true result.
    path.clear();
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            path += word[i];
            continue;
        }
        // A '%' needs two characters after it within the word; one too near the end gets -1 here
        // and is refused without reading past the view.
        const int high = i + 2 < word.size() ? hexDigit(word[i + 1]) : -1;
        const int low = i + 2 < word.size() ? hexDigit(word[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        path += static_cast<char>(high * 16 + low);
        // With the loop's own step this passes all three characters of the escape.
        i += 2;
    }
    return true;
}

// The argument is a copy, edited in place. A line break left inside would make readControlReply
// call the reply garbled.
std::string errorReply(std::string message)
{
    // A reply's error is one line, whatever the target put into it.
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return "error " + message + "\n";
}

} // namespace

// "Shaders/Clouds_2D.fsh" gives "Clouds_2D"; an index without a path gives an empty string.
// Without a slash, rfind returns npos, and npos + 1 wraps to 0, so nothing is cut.
std::string wallpaperName(int32_t wallpaper)
{
    const char* path = wallpaperShaderPath(wallpaper);
    if (!path)
        return std::string();
    std::string_view name(path);
    name.remove_prefix(name.rfind('/') + 1);
    return std::string(name.substr(0, name.rfind('.')));
}

// Trailing slashes go first, or a folder's name would come out empty: "/w/rain/" gives "rain". A
// leading dot is part of the name, so "/w/.rain" stays ".rain", while "/w/rain.glsl" gives "rain".
std::string userWallpaperName(const std::string& path)
{
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    name.remove_prefix(name.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

int32_t wallpaperIndexFromDigits(std::string_view digits, int32_t count)
{
    // Plain decimal, as list prints it: no sign, no leading zero, no more digits than an index has.
    if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1))
        return -1;
    int32_t index = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        // The nine-digit limit above keeps this within int32_t: the largest value is 999999999.
        // With a count of 9, "12" builds up as 1, then 12, and is refused at the end.
        index = index * 10 + (c - '0');
    }
    return index < count ? index : -1;
}

// Tries an index first, then the catalogue's names with or without ".fsh", in exact case. Both
// request functions take -1 as the cue to try the word as a path.
int32_t wallpaperFromName(std::string_view name)
{
    const int32_t index = wallpaperIndexFromDigits(name, kWallpaperCount);
    if (index >= 0)
        return index;
    for (int32_t i = 0; i < kWallpaperCount; ++i) {
        const std::string shortName = wallpaperName(i);
        if (name == shortName || name == shortName + ".fsh")
            return i;
    }
    return -1;
}

// An empty result means failure, with the reason in error; a success leaves error empty. The
// request carries no line end.
std::string requestFromArguments(const std::vector<std::string>& arguments, std::string& error,
                                 WallpaperPathResolver resolve)
{
    error.clear();
    if (arguments.empty()) {
        error = "no command given (set, list, query or quit)";
        return std::string();
    }
    const std::string& command = arguments[0];
    if (command == "list" || command == "query" || command == "quit") {
        if (arguments.size() > 1) {
            error = "'" + command + "' takes no arguments";
            return std::string();
        }
        return command;
    }
    if (command != "set") {
        error = "unknown command '" + command + "' (set, list, query or quit)";
        return std::string();
    }

    std::string name, output;
    bool haveName = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--output") {
            // A non-empty output here means that --output was given before; isPlainWord below
            // refuses an empty name, so this test catches every repeat.
            if (i + 1 >= arguments.size() || !output.empty()) {
                error = "--output needs one output name";
                return std::string();
            }
            output = arguments[++i];
            if (!isPlainWord(output)) {
                error = "'" + output + "' is not an output name";
                return std::string();
            }
        } else if (!haveName) {
            name = argument;
            haveName = true;
        } else {
            error = "unexpected argument '" + argument + "'";
            return std::string();
        }
    }
    if (!haveName) {
        error = "set needs a wallpaper name or an index from 0 to 8";
        return std::string();
    }
    const int32_t wallpaper = wallpaperFromName(name);
    std::string request;
    if (wallpaper >= 0) {
        request = "set " + std::to_string(wallpaper);
    } else {
        // Without a resolver the path stays empty and the name is refused. Only absolute paths go
        // out, because parseControlRequest knows a path by its leading slash.
        const std::string path = resolve ? resolve(name) : std::string();
        if (path.empty() || path[0] != '/') {
            error = "no wallpaper named '" + name + "' (see 'nimbo-wallpaper list')";
            return std::string();
        }
        request = "set " + encodePath(path);
    }
    if (!output.empty())
        request += " " + output;
    // The same limit as parseControlRequest's, tested on the finished line because escaping makes
    // a path longer: each escaped byte takes three characters.
    if (request.size() >= kMaxRequestBytes) {
        error = "the path of '" + name + "' is too long to send";
        return std::string();
    }
    return request;
}

// Takes the line without its line end, since a newline counts as a control character and is
// refused. On false, request may be untouched or half filled and must not be used.
bool parseControlRequest(std::string_view line, ControlRequest& request, std::string& error)
{
    if (line.size() >= kMaxRequestBytes) {
        error = "request too long";
        return false;
    }
    for (unsigned char c : line) {
        if (c < ' ' || c >= 0x7f) {
            error = "request is not plain text";
            return false;
        }
    }
    const std::vector<std::string_view> words = splitWords(line);
    // Safe for an empty line too, as splitWords returns at least one word; the empty command then
    // ends as an unknown request.
    const std::string_view command = words[0];
    request = ControlRequest();

    static const struct { const char* word; ControlRequest::Kind kind; } plain[] = {
        {"list", ControlRequest::Kind::List},
        {"query", ControlRequest::Kind::Query},
        {"quit", ControlRequest::Kind::Quit},
    };
    for (const auto& row : plain) {
        if (command == row.word) {
            if (words.size() != 1) {
                error = std::string(row.word) + " takes no arguments";
                return false;
            }
            request.kind = row.kind;
            return true;
        }
    }
    if (command != "set") {
        error = "unknown request";
        return false;
    }
    if (words.size() < 2 || words.size() > 3) {
        error = "set takes a wallpaper and at most one output";
        return false;
    }
    request.kind = ControlRequest::Kind::Set;
    request.wallpaper = wallpaperFromName(words[1]);
    // A catalogue match wins and leaves file empty; otherwise wallpaper stays -1 and file holds
    // the decoded path, which starts with '/' and so is not empty. handleControlRequest chooses
    // the target's method by that.
    if (request.wallpaper < 0 && (words[1].empty() || words[1][0] != '/' || !decodePath(words[1], request.file))) {
        error = "no such wallpaper";
        return false;
    }
    if (words.size() == 3) {
        if (!isPlainWord(words[2])) {
            error = "bad output name";
            return false;
        }
        request.output = std::string(words[2]);
    }
    return true;
}

// Every outcome becomes a reply, including a line that does not parse, so the caller can send back
// whatever this returns.
std::string handleControlRequest(std::string_view line, ControlTarget& target)
{
    ControlRequest request;
    std::string error;
    if (!parseControlRequest(line, request, error))
        return errorReply(error);

    std::string reply = "ok\n";
    switch (request.kind) {
    case ControlRequest::Kind::Set: {
        std::string problem;
        // Success leaves the reply at its bare "ok". On failure the target's own message goes
        // first; with none, the refusal is put down to the outputs.
        if (request.file.empty() ? target.showWallpaper(request.wallpaper, request.output, problem)
                                 : target.showWallpaperFile(request.file, request.output, problem))
            break;
        if (!problem.empty())
            return errorReply(problem);
        return errorReply(request.output.empty() ? "no outputs" : "no output named '" + request.output + "'");
    }
    case ControlRequest::Kind::List: {
        // "INDEX NAME DIALECT [on OUTPUT...]"; a user's own wallpaper has "-" for its index.
        const std::vector<OutputStatus> outputs = target.outputStatus();
        for (const ListedWallpaper& wallpaper : target.wallpapers()) {
            reply += (wallpaper.wallpaper >= 0 ? std::to_string(wallpaper.wallpaper) : std::string("-")) + " " +
                     wallpaper.name + " " + wallpaper.dialect;
            // The first output shown gets " on " before it and later ones a space, so a wallpaper
            // on two outputs ends in "on A B" and one on none has no such part.
            const char* separator = " on ";
            for (const OutputStatus& output : outputs) {
                // The user's own wallpapers share a negative index, so they are matched by file;
                // an output with an empty file matches none of them.
                const bool shows = wallpaper.wallpaper >= 0 ? output.wallpaper == wallpaper.wallpaper
                                                            : !output.file.empty() && output.file == wallpaper.file;
                if (shows) {
                    reply += separator + output.name;
                    separator = " ";
                }
            }
            reply += "\n";
        }
        break;
    }
    case ControlRequest::Kind::Query:
        for (const OutputStatus& output : target.outputStatus()) {
            char size[32];
            std::snprintf(size, sizeof size, "%dx%d", output.width, output.height);
            // A failed output is reported as failed even if it also counts as drawing.
            const char* state = output.failed ? " failed " : output.drawing ? " drawing " : " paused ";
            const std::string shown = output.file.empty() ? wallpaperName(output.wallpaper) : userWallpaperName(output.file);
            char drawn[96];
            std::snprintf(drawn, sizeof drawn, " scale %g %.1f frames/s limit %d", static_cast<double>(output.scale),
                          output.framesPerSecond, output.frameRate);
            // One line per output, such as "DP-1 1920x1080 drawing Clouds_2D 1200 frames scale 1
            // 30.0 frames/s limit 30".
            reply += output.name + " " + size + state + shown + " " + std::to_string(output.framesDrawn) + " frames" +
                     drawn + "\n";
        }
        break;
    case ControlRequest::Kind::Quit:
        // Called before the reply is returned, so it has to come back here for the "ok" to reach
        // the client.
        target.quit();
        break;
    }
    return reply;
}

ReplyKind readControlReply(std::string_view reply, std::string& text)
{
    if (reply.substr(0, 3) == "ok\n") {
        text = std::string(reply.substr(3));
        return ReplyKind::Ok;
    }
    // The prefix test comes first, so back() never sees an empty reply. The only newline must be
    // the last character; "error no outputs\n" has 17 characters, and 17 - 7 = 10 leaves "no
    // outputs".
    if (reply.substr(0, 6) == "error " && reply.back() == '\n' && reply.find('\n') == reply.size() - 1) {
        text = std::string(reply.substr(6, reply.size() - 7));
        return ReplyKind::Refused;
    }
    text = "the running nimbo-wallpaper sent a reply that makes no sense";
    return ReplyKind::Garbled;
}
