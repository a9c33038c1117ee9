#pragma once

// The Wayland side of the wallpaper: one background-layer surface per output through
// wlr-layer-shell, each with an EGL window surface on one shared desktop OpenGL context.
//
// What it handles:
//  - outputs added and removed while running (registry global / global_remove, and the layer
//    surface's closed event when the compositor takes a surface away);
//  - surfaces anchored to all four edges with size 0 x 0, so the compositor sizes them to the
//    output; exclusive zone -1 (nothing else moves for them), no keyboard focus, the pointer over
//    the whole surface (WaylandPointer: a press on the background and its drag reach the
//    wallpaper; windows above get their own) and an opaque region;
//  - HiDPI outputs through wl_output.scale and wl_surface.set_buffer_scale;
//  - frame pacing by wl_surface.frame: each present asks for a callback, and the output is
//    paused (NoFrameDue) until it is done, so the session presents the frame it drew ahead then;
//  - a picture drawn at a lower render scale, scaled up by the compositor as it composes the
//    output (wp_viewporter), where the compositor has it.
//
// It reports each output to the session as a monitor (WallpaperSession.h), which does the rest.

#include <memory>
#include <string>
#include <vector>

#include "WaylandOutput.h"
#include "WaylandPointer.h"
#include "platform/linux/EglContext.h"
#include "wallpaper/DesktopBackend.h"

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_surface;
struct wp_viewporter;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;

// The backend table's row: a Wayland desktop, not yet connected.
std::unique_ptr<DesktopBackend> createWaylandBackend();

// Each output is a monitor of the session, named as the compositor names it ("HEADLESS-1"): its
// view reported when its surface has its first size, resized with it, paused for NoFrameDue from
// each present until the compositor's callback, and gone with the output or the surface.
class WaylandDesktop final : public DesktopBackend {
public:
    WaylandDesktop() = default;
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;
    ~WaylandDesktop() override;

    // Connects to the compositor and creates a surface for every output. Unsuitable with a
    // one-line reason when there is no compositor or it has no layer-shell; Failed when it has no
    // desktop OpenGL.
    Connect connect(WallpaperSession& session, std::string& error) override;

    // The display's file descriptor, to wait on with poll().
    int fd() const override;
    // Handles what was already read and sends queued requests; false when the connection is lost.
    bool prepareWait() override;
    // Reads what the compositor sent (when poll said the fd is readable) and runs the
    // handlers; false when the connection is lost.
    bool dispatch(bool readable) override;

    const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return _outputs; }
    // The output whose layer surface this is, or null.
    WaylandOutput* outputOfSurface(wl_surface* surface);

    // One output's frames: begin makes the context current on its surface (to draw a frame, or
    // to present one drawn earlier); end asks for the next frame callback and presents. Only for
    // ready outputs.
    bool beginFrame(WaylandOutput& output);
    bool endFrame(WaylandOutput& output);
    // Whether the compositor scales a smaller picture up to the output (wp_viewporter).
    bool scalesPictures() const { return _viewporter != nullptr; }
    // The picture of the output's next frame is width x height pixels: its own pixel size shows
    // it as it is, a smaller one is scaled up to fill the output. Before the frame is drawn.
    void setPictureSize(WaylandOutput& output, int width, int height);

    // Handlers for the protocol listeners (file-local C callbacks forward here).
    void onGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void onGlobalRemove(uint32_t name);
    void onConfigure(WaylandOutput& output, uint32_t serial, uint32_t width, uint32_t height);
    void onClosed(WaylandOutput& output);
    void onFrameDone(WaylandOutput& output);
    void onOutputChanged(WaylandOutput& output);

private:
    void addOutput(uint32_t globalName, uint32_t version);
    void createSurface(WaylandOutput& output);
    void destroySurface(WaylandOutput& output);
    void destroyOutput(WaylandOutput& output);
    void applySize(WaylandOutput& output);

    WallpaperSession* _session = nullptr;
    wl_display* _display = nullptr;
    wl_registry* _registry = nullptr;
    wl_compositor* _compositor = nullptr;
    zwlr_layer_shell_v1* _layerShell = nullptr;
    zxdg_output_manager_v1* _xdgOutputManager = nullptr;
    wp_viewporter* _viewporter = nullptr;
    std::unique_ptr<cocos2d::EglContext> _egl;
    std::vector<std::unique_ptr<WaylandOutput>> _outputs;
    std::unique_ptr<WaylandPointer> _pointer;  // the first seat's
    bool _connected = false;  // set after the first round trip: outputs are then made at once
};
