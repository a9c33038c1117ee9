/*
 * Decides for each monitor whether its desktop is out of sight, from window rectangles and flags
 * alone. hiddenMonitors runs the rule: a locked session hides everything; otherwise canCover drops
 * the windows that hide nothing, a maximized or full-screen window hides its homeMonitor outright,
 * and the monitors left over are measured with coveredArea against kCoveredShare. No state is kept
 * between calls.
 */
#include "wallpaper/CoverageRule.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace coverage {

long long ScreenRect::area() const
{
    // The empty test comes first because an inverted rectangle would multiply two negative sides
    // into a positive area: -10 x -10 is 100.
    return empty() ? 0 : static_cast<long long>(right - left) * static_cast<long long>(bottom - top);
}

ScreenRect ScreenRect::intersect(const ScreenRect& other) const
{
    ScreenRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                 std::min(bottom, other.bottom)};
    // Rectangles that do not meet give right below left or bottom below top; they become the plain
    // zero rectangle.
    if (r.empty())
        return ScreenRect{};
    return r;
}

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Both strings must end together, so "WorkerW2" does not match "WorkerW".
    return i == a.size() && b[i] == '\0';
}

// The gap on each axis is 0 where the two overlap on it. Gaps of 50 and 30 pixels give 2500 + 900
// = 3400; the square orders distances as well as the root would.
long long distanceSquared(const ScreenRect& a, const ScreenRect& b)
{
    const long long dx = std::max({0LL, static_cast<long long>(b.left) - a.right, static_cast<long long>(a.left) - b.right});
    const long long dy = std::max({0LL, static_cast<long long>(b.top) - a.bottom, static_cast<long long>(a.top) - b.bottom});
    return dx * dx + dy * dy;
}

} // namespace

bool isShellClass(const std::string& className)
{
    // Window class names are case-insensitive in Win32 ("progman" and "Progman" are one class).
    static const char* const shellClasses[] = {
        "Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd", "NotifyIconOverflowWindow",
        "Windows.UI.Core.CoreWindow", "MultitaskingViewFrame", "XamlExplorerHostIslandWindow", "SHELLDLL_DefView",
    };
    for (const char* shell : shellClasses) {
        if (equalsIgnoringCase(className, shell))
            return true;
    }
    return false;
}

bool canCover(const WindowInfo& window)
{
    if (!window.visible || window.cloaked || window.ownWindow || window.state == WindowState::Minimized)
        return false;
    // A layered window with alpha 255 and no colour key is still opaque and counts.
    if (window.layered && (window.alpha < 255 || window.colourKeyed))
        return false;
    return !window.rect.empty() && !isShellClass(window.className);
}

int homeMonitor(const ScreenRect& window, const std::vector<ScreenRect>& monitors)
{
    int best = -1;
    long long bestOverlap = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long overlap = window.intersect(monitors[i]).area();
        // Strictly greater: a tie keeps the earlier monitor, and no overlap at all leaves best at
        // -1 for the distance search below.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0)
        return best;
    long long bestDistance = LLONG_MAX;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long d = distanceSquared(window, monitors[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

long long coveredArea(const ScreenRect& bounds, const std::vector<ScreenRect>& rects)
{
    // Coordinate compression: a desktop has tens of windows, so the grid of their edges is small
    // and exact, with no raster to allocate per monitor size.
    std::vector<ScreenRect> clipped;
    clipped.reserve(rects.size());
    std::vector<int> xs{bounds.left, bounds.right};
    std::vector<int> ys{bounds.top, bounds.bottom};
    for (const ScreenRect& r : rects) {
        const ScreenRect c = r.intersect(bounds);
        if (c.empty())
            continue;
        clipped.push_back(c);
        xs.push_back(c.left);
        xs.push_back(c.right);
        ys.push_back(c.top);
        ys.push_back(c.bottom);
    }
    if (clipped.empty())
        return 0;
    std::sort(xs.begin(), xs.end());
    // unique drops only neighbouring duplicates, hence the sort before it.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    long long area = 0;
    for (std::size_t yi = 0; yi + 1 < ys.size(); ++yi) {
        for (std::size_t xi = 0; xi + 1 < xs.size(); ++xi) {
            const ScreenRect cell{xs[xi], ys[yi], xs[xi + 1], ys[yi + 1]};
            for (const ScreenRect& c : clipped) {
                // The edges of every clipped rectangle are grid lines, so a cell lies wholly
                // inside or outside each one. The break counts a cell once however many windows
                // overlap there: spans 0-60 and 40-100 give widths 40 + 20 + 40 = 100, not 120.
                if (c.left <= cell.left && c.right >= cell.right && c.top <= cell.top && c.bottom >= cell.bottom) {
                    area += cell.area();
                    break;
                }
            }
        }
    }
    return area;
}

std::vector<bool> hiddenMonitors(const std::vector<ScreenRect>& monitors, const std::vector<WindowInfo>& windows,
                                 bool sessionLocked)
{
    std::vector<bool> hidden(monitors.size(), sessionLocked);
    if (sessionLocked)
        return hidden;

    std::vector<ScreenRect> covering;
    covering.reserve(windows.size());
    for (const WindowInfo& window : windows) {
        if (!canCover(window))
            continue;
        // Maximized windows are listed too, since they may also reach over part of another
        // monitor.
        covering.push_back(window.rect);
        if (window.state == WindowState::Maximized || window.state == WindowState::FullScreen) {
            const int home = homeMonitor(window.rect, monitors);
            if (home >= 0)
                hidden[static_cast<std::size_t>(home)] = true;
        }
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (hidden[i])
            continue;
        const long long area = monitors[i].area();
        const double covered = static_cast<double>(coveredArea(monitors[i], covering));
        // On 1920 x 1080 the limit is 1969920 pixels; a window of 1920 x 1040 covers 1996800 and
        // hides it. The area test keeps an empty monitor from passing as 0 >= 0.
        hidden[i] = area > 0 && covered >= kCoveredShare * static_cast<double>(area);
    }
    return hidden;
}

} // namespace coverage
