#include "control/ControlProtocol.h"

#include <algorithm>
#include <cstdio>

#include "wallpaper/WallpaperCatalogue.h"

namespace {

std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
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

std::string errorReply(std::string message)
{
    // A reply's error is one line, whatever the target put into it.
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return "error " + message + "\n";
}

} // namespace

std::string wallpaperName(int32_t wallpaper)
{
    const char* path = wallpaperShaderPath(wallpaper);
    if (!path)
        return std::string();
    std::string_view name(path);
    name.remove_prefix(name.rfind('/') + 1);
    return std::string(name.substr(0, name.rfind('.')));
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
        index = index * 10 + (c - '0');
    }
    return index < count ? index : -1;
}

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

std::string requestFromArguments(const std::vector<std::string>& arguments, std::string& error)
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
    if (wallpaper < 0) {
        error = "no wallpaper named '" + name + "' (see 'nimbo-wallpaper list')";
        return std::string();
    }
    std::string request = "set " + std::to_string(wallpaper);
    if (!output.empty())
        request += " " + output;
    return request;
}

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
    if (request.wallpaper < 0) {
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
        if (target.showWallpaper(request.wallpaper, request.output, problem))
            break;
        if (!problem.empty())
            return errorReply(problem);
        return errorReply(request.output.empty() ? "no outputs" : "no output named '" + request.output + "'");
    }
    case ControlRequest::Kind::List: {
        const std::vector<OutputStatus> outputs = target.outputStatus();
        for (int32_t i = 0; i < kWallpaperCount; ++i) {
            reply += std::to_string(i) + " " + wallpaperName(i);
            const char* separator = " on ";
            for (const OutputStatus& output : outputs) {
                if (output.wallpaper == i) {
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
            const char* state = output.failed ? " failed " : output.drawing ? " drawing " : " paused ";
            reply += output.name + " " + size + state +
                     wallpaperName(output.wallpaper) + " " + std::to_string(output.framesDrawn) + " frames\n";
        }
        break;
    case ControlRequest::Kind::Quit:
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
    if (reply.substr(0, 6) == "error " && reply.back() == '\n' && reply.find('\n') == reply.size() - 1) {
        text = std::string(reply.substr(6, reply.size() - 7));
        return ReplyKind::Refused;
    }
    text = "the running nimbo-wallpaper sent a reply that makes no sense";
    return ReplyKind::Garbled;
}
