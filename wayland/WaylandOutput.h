#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <string>

struct wl_callback;
struct wl_egl_window;
struct wl_output;
struct wl_surface;
struct wp_viewport;
struct zwlr_layer_surface_v1;
struct zxdg_output_v1;

class WaylandDesktop;
namespace cocos2d {
class GLView;
}

// One monitor as the compositor announces it, with the background-layer surface that the
// wallpaper is drawn into. Owned by WaylandDesktop; the Wayland objects stay behind its seam.
struct WaylandOutput {
    WaylandDesktop* desktop = nullptr;
    uint32_t globalName = 0;  // the registry's name, which global_remove refers to
    std::string name;         // "DP-1": from wl_output v4 or xdg-output, else made up
    int32_t scale = 1;

    int width = 0;  // surface size in the compositor's logical units, from configure
    int height = 0;

    // The session's id for it, 0 before it has one. From each present until the compositor's
    // wl_surface.frame is done the monitor is paused for NoFrameDue, so a surface that gets no
    // callback (hidden, or on a powered-off output) is presented nothing more, and once its one
    // frame drawn ahead waits, drawn nothing more.
    uint32_t monitor = 0;
    cocos2d::GLView* view = nullptr;  // the session's view of it (the session holds it), while it has one

    int pixelWidth() const { return width * scale; }
    int pixelHeight() const { return height * scale; }
    bool ready() const { return eglSurface != EGL_NO_SURFACE; }

    // Wayland state; WaylandDesktop alone touches it.
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layerSurface = nullptr;
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    wl_callback* frameCallback = nullptr;
    int32_t appliedScale = 1;
    // A picture smaller than the output, which the compositor scales up to the surface's size
    // (wp_viewporter): its buffer's size, 0 x 0 while the picture is the output's own.
    wp_viewport* viewport = nullptr;
    int pictureWidth = 0;
    int pictureHeight = 0;
};
