#include "desktop/MonitorViews.h"

#include <GLFW/glfw3.h>

#include "desktop/CoverageWatcher.h"
#include "desktop/DesktopEmbedder.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/SurfaceSet.h"

using cocos2d::GLViewImpl;

namespace {

HWND windowOf(cocos2d::GLView* view)
{
    return reinterpret_cast<HWND>(static_cast<GLViewImpl*>(view)->getWin32Window());
}

bool sameRect(const coverage::ScreenRect& a, const coverage::ScreenRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

MonitorViews::MonitorViews(SurfaceSet& surfaces, DesktopEmbedder& embedder, GLViewImpl* firstView)
    : _surfaces(surfaces), _embedder(embedder), _firstView(firstView)
{
}

void MonitorViews::restart(GLViewImpl* firstView)
{
    _firstView = firstView;
    _monitors.clear();
}

void MonitorViews::place(HWND window, HWND host, const coverage::ScreenRect& monitor)
{
    POINT corners[2] = {{monitor.left, monitor.top}, {monitor.right, monitor.bottom}};
    if (host)
        MapWindowPoints(HWND_DESKTOP, host, corners, 2);
    SetWindowPos(window, nullptr, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool MonitorViews::layOut()
{
    const std::vector<coverage::ScreenRect> monitors = CoverageWatcher::monitorRects();
    if (monitors.empty() || (monitors.size() < 2 && !_perMonitor))
        return false;
    _perMonitor = true;

    HWND first = windowOf(_firstView);
    HWND host = _embedder.hostHoldsView() ? _embedder.hostWindow : nullptr;
    // A maximized window ignores a new position until it is restored. The newer tree's view is
    // never maximized, only sized to its host, and from now on it stands on its monitor instead.
    if (IsZoomed(first))
        glfwRestoreWindow(_firstView->getWindow());
    _embedder.viewFillsHost = false;

    // Views beyond the monitors go, last first; missing ones are made in the first's image.
    while (_surfaces.size() > monitors.size())
        _surfaces.remove(_surfaces.size() - 1);
    while (_surfaces.size() < monitors.size()) {
        const coverage::ScreenRect& m = monitors[_surfaces.size()];
        GLViewImpl* view = GLViewImpl::createSharing(
            "Wallpaper", cocos2d::Rect{0.0f, 0.0f, float(m.right - m.left), float(m.bottom - m.top)}, _firstView);
        if (!view)
            break;
        _surfaces.add(view);
    }
    _monitors.assign(monitors.begin(), monitors.begin() + static_cast<std::ptrdiff_t>(_surfaces.size()));
    // Every view takes the first one's place, the first included: a view of its own stays where
    // it is, and one made now (or after a remake of the shell's windows) joins it there.
    for (std::size_t i = 0; i < _surfaces.size(); ++i) {
        HWND window = windowOf(_surfaces.at(i).view);
        if (host)
            _embedder.placeInHost(window);
        place(window, host, _monitors[i]);
    }
    _embedder.keepBelowIconView();
    return true;
}

void MonitorViews::applyCoverage(const std::vector<coverage::ScreenRect>& monitors, const std::vector<bool>& hidden)
{
    if (_surfaces.size() == 0)
        return;
    if (!_perMonitor) {
        RECT r{};
        GetWindowRect(windowOf(_surfaces.at(0).view), &r);
        const coverage::ScreenRect view{r.left, r.top, r.right, r.bottom};
        bool onAny = false, seen = false;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (view.intersect(monitors[i]).empty())
                continue;
            onAny = true;
            seen = seen || !hidden[i];
        }
        _surfaces.at(0).hidden = onAny && !seen;
        return;
    }
    for (std::size_t i = 0; i < _surfaces.size() && i < _monitors.size(); ++i) {
        bool isHidden = false;
        for (std::size_t j = 0; j < monitors.size(); ++j) {
            if (sameRect(monitors[j], _monitors[i]))
                isHidden = hidden[j];
        }
        _surfaces.at(i).hidden = isHidden;
    }
}
