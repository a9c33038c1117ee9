/*
 * Scans shader text line by line for a // comment that opens with a given name, and reports its
 * line and the number behind it. findDirective locates the name and hands the rest of that line to
 * parseNumber. The first match ends the scan, even when its rest is no number.
 */
#include "wallpaper/ShaderDirective.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The rest of a directive's line as one finite number, if it is one.
bool parseNumber(const std::string& source, std::size_t from, std::size_t end, double& number)
{
    while (from < end && isBlank(source[from]))
        ++from;
    std::size_t last = end;
    while (last > from && isBlank(source[last - 1]))
        --last;
    if (from == last)
        return false;
    const std::string text = source.substr(from, last - from);
    char* stop = nullptr;
    number = std::strtod(text.c_str(), &stop);
    // The number must fill the whole text: "18000 s" stops at the space and fails, and "inf"
    // parses but is not finite.
    return stop == text.c_str() + text.size() && std::isfinite(number);
}

} // namespace

ShaderDirective findDirective(const std::string& source, const char* name)
{
    const std::size_t nameLength = std::strlen(name);
    ShaderDirective result;
    int line = 1;
    for (std::size_t start = 0; start < source.size(); ++line) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        std::size_t i = start;
        while (i < end && isBlank(source[i]))
            ++i;
        if (source.compare(i, 2, "//") == 0) {
            i += 2;
            while (i < end && isBlank(source[i]))
                ++i;
            const std::size_t after = i + nameLength;
            // A blank or the line's end must follow the name, so "@period" does not match
            // "@periodic 5".
            if (after <= end && source.compare(i, nameLength, name) == 0 && (after == end || isBlank(source[after]))) {
                result.declared = true;
                result.line = line;
                result.numeric = parseNumber(source, after, end, result.number);
                // A failed parse can leave a value behind, such as 18000 from "18000 s".
                if (!result.numeric)
                    result.number = 0.0;
                return result;
            }
        }
        start = end + 1;
    }
    return result;
}
