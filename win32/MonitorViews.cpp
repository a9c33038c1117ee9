#include "win32/MonitorViews.h"

#include <GLFW/glfw3.h>

#include "win32/CoverageWatcher.h"
#include "win32/DesktopEmbedder.h"
#include "platform/GLViewImpl.h"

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

MonitorViews::MonitorViews(WallpaperSession& session, DesktopEmbedder& embedder, GLViewImpl* firstView)
    : _session(session), _embedder(embedder)
{
    addView(firstView);
}

void MonitorViews::addView(GLViewImpl* view)
{
    _views.push_back(View{view, _session.addMonitor(view, "monitor"), coverage::ScreenRect{}});
}

void MonitorViews::restart(GLViewImpl* firstView)
{
    // Last first: the first view's context is the one the others share.
    while (!_views.empty()) {
        _session.removeMonitor(_views.back().id);
        _views.pop_back();
    }
    addView(firstView);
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

    GLViewImpl* firstView = _views.front().view;
    HWND first = windowOf(firstView);
    HWND host = _embedder.hostHoldsView() ? _embedder.hostWindow : nullptr;
    // A maximized window ignores a new position until it is restored. The newer tree's view is
    // never maximized, only sized to its host, and from now on it stands on its monitor instead.
    if (IsZoomed(first))
        glfwRestoreWindow(firstView->getWindow());
    _embedder.stopFillingHost();

    // Views beyond the monitors go, last first; missing ones are made in the first's image.
    while (_views.size() > monitors.size()) {
        _session.removeMonitor(_views.back().id);
        _views.pop_back();
    }
    while (_views.size() < monitors.size()) {
        const coverage::ScreenRect& m = monitors[_views.size()];
        GLViewImpl* view = GLViewImpl::createSharing(
            "Wallpaper", cocos2d::Rect{0.0f, 0.0f, float(m.right - m.left), float(m.bottom - m.top)}, firstView);
        if (!view)
            break;
        addView(view);
    }
    // Every view takes the first one's place, the first included: a view of its own stays where
    // it is, and one made now (or after a remake of the shell's windows) joins it there.
    for (std::size_t i = 0; i < _views.size(); ++i) {
        _views[i].monitor = monitors[i];
        HWND window = windowOf(_views[i].view);
        if (host)
            _embedder.placeInHost(window);
        place(window, host, _views[i].monitor);
    }
    _embedder.keepBelowIconView();
    return true;
}

void MonitorViews::applyCoverage(const std::vector<coverage::ScreenRect>& monitors, const std::vector<bool>& hidden)
{
    if (_views.empty())
        return;
    if (!_perMonitor) {
        RECT r{};
        GetWindowRect(windowOf(_views.front().view), &r);
        const coverage::ScreenRect view{r.left, r.top, r.right, r.bottom};
        bool onAny = false, seen = false;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (view.intersect(monitors[i]).empty())
                continue;
            onAny = true;
            seen = seen || !hidden[i];
        }
        _session.setPaused(_views.front().id, PauseReason::Covered, onAny && !seen);
        return;
    }
    for (const View& view : _views) {
        bool isHidden = false;
        for (std::size_t j = 0; j < monitors.size(); ++j) {
            if (sameRect(monitors[j], view.monitor))
                isHidden = hidden[j];
        }
        _session.setPaused(view.id, PauseReason::Covered, isHidden);
    }
}
