/*
 * Turns a text list of monitors into rectangles and back, and pastes one picture per monitor into
 * a picture of the whole desktop. Parsing works from the outside in: the list is cut at commas,
 * each piece is read as a size and two offsets, and the bounding box is checked last. The
 * composing step uses the same box to turn desktop positions, with y down, into rows counted from
 * the bottom.
 */
#include "shadertool/Desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shadertool/OffscreenView.h"

namespace shadertool {

namespace {

// Moves p past what it reads, so two calls in a row read x and then y. After a failure p may stand
// in the middle of the text. "+-5" and "-5" both give -5, while "--5" and "-+5" are refused.
bool parseOffset(const char*& p, int& value)
{
    // Each offset starts with '+' or '-'; "+-1280" is accepted as well as "-1280".
    if (*p != '+' && *p != '-')
        return false;
    bool negative = *p == '-';
    ++p;
    if (*p == '-') {
        if (negative)
            return false;
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        // Stopping here, digit by digit, keeps a long run of digits from overflowing v.
        if (v > 1000000)
            return false;
        ++p;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

bool parseOne(const std::string& text, MonitorRect& monitor)
{
    int width = 0, height = 0, consumed = 0;
    // %n stores how many characters were read and is not counted in the result, hence 2. For
    // "1920x1080+0+0" consumed is 9, where the offsets begin.
    if (std::sscanf(text.c_str(), "%dx%d%n", &width, &height, &consumed) != 2)
        return false;
    if (width < 1 || height < 1 || width > OffscreenView::kMaxSide || height > OffscreenView::kMaxSide)
        return false;
    const char* p = text.c_str() + consumed;
    int x = 0, y = 0;
    if (!parseOffset(p, x) || !parseOffset(p, y) || *p != '\0')
        return false;
    monitor = MonitorRect{x, y, width, height};
    return true;
}

} // namespace

// On false, monitors may still hold the pieces read before the bad one, so use it only after true.
bool parseMonitors(const std::string& text, std::vector<MonitorRect>& monitors)
{
    monitors.clear();
    std::size_t start = 0;
    // With <= an empty text or a trailing comma still gives one empty piece, which parseOne
    // refuses. After the last piece start is size + 1 and the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        MonitorRect monitor;
        if (!parseOne(text.substr(start, comma - start), monitor))
            return false;
        monitors.push_back(monitor);
        start = comma + 1;
    }
    if (monitors.empty())
        return false;
    const MonitorRect box = boundingBox(monitors);
    return box.width <= OffscreenView::kMaxSide && box.height <= OffscreenView::kMaxSide;
}

std::string formatMonitor(const MonitorRect& m)
{
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d%+d%+d", m.width, m.height, m.x, m.y);
    return text;
}

MonitorRect boundingBox(const std::vector<MonitorRect>& monitors)
{
    if (monitors.empty())
        return MonitorRect{};
    // The corners start at the first monitor and not at 0, so a desktop that lies wholly to one
    // side of the origin gets a tight box.
    long left = monitors[0].x, top = monitors[0].y, right = left, bottom = top;
    for (const MonitorRect& m : monitors) {
        left = std::min<long>(left, m.x);
        top = std::min<long>(top, m.y);
        right = std::max<long>(right, static_cast<long>(m.x) + m.width);
        bottom = std::max<long>(bottom, static_cast<long>(m.y) + m.height);
    }
    return MonitorRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::min(right - left, 1L << 30)),
                       static_cast<int>(std::min(bottom - top, 1L << 30))};
}

std::vector<unsigned char> composeDesktop(const std::vector<MonitorRect>& monitors,
                                          const std::vector<std::vector<unsigned char>>& pictures)
{
    const MonitorRect box = boundingBox(monitors);
    const std::size_t boxWidth = static_cast<std::size_t>(box.width);
    std::vector<unsigned char> canvas(boxWidth * static_cast<std::size_t>(box.height) * 4, 0);
    for (std::size_t i = 3; i < canvas.size(); i += 4)
        canvas[i] = 255;
    const int boxBottom = box.y + box.height;
    for (std::size_t i = 0; i < monitors.size() && i < pictures.size(); ++i) {
        const MonitorRect& m = monitors[i];
        const std::size_t rowBytes = static_cast<std::size_t>(m.width) * 4;
        // A picture too small for its monitor is passed over, as copying it would read past its
        // end; its area stays black.
        if (pictures[i].size() < rowBytes * static_cast<std::size_t>(m.height))
            continue;
        // Both pictures run bottom row first; the desktop's y runs down.
        const int firstRow = boxBottom - (m.y + m.height);
        const std::size_t column = static_cast<std::size_t>(m.x - box.x);
        for (int r = 0; r < m.height; ++r) {
            unsigned char* to = canvas.data() + (static_cast<std::size_t>(firstRow + r) * boxWidth + column) * 4;
            std::memcpy(to, pictures[i].data() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
        }
    }
    return canvas;
}

} // namespace shadertool
