#include "wallpaper/LoopPeriod.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The number of a directive's rest of line, or 0 when it is not one finite number above zero.
double parseSeconds(const std::string& source, std::size_t from, std::size_t end)
{
    while (from < end && isBlank(source[from]))
        ++from;
    std::size_t last = end;
    while (last > from && isBlank(source[last - 1]))
        --last;
    if (from == last)
        return 0.0;
    const std::string number = source.substr(from, last - from);
    char* stop = nullptr;
    const double seconds = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size() || !std::isfinite(seconds) || seconds <= 0.0)
        return 0.0;
    return seconds;
}

} // namespace

LoopPeriod findLoopPeriod(const std::string& source)
{
    static const char kDirective[] = "@period";
    const std::size_t directiveLength = sizeof kDirective - 1;
    LoopPeriod result;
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
            const std::size_t after = i + directiveLength;
            if (after <= end && source.compare(i, directiveLength, kDirective) == 0
                && (after == end || isBlank(source[after]))) {
                result.declared = true;
                result.line = line;
                result.seconds = parseSeconds(source, after, end);
                return result;
            }
        }
        start = end + 1;
    }
    return result;
}
