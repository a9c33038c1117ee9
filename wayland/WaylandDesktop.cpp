/*
 * Puts a surface on the background layer of the Wayland outputs and drives its frames through EGL.
 * connect() binds the globals in a first roundtrip, collects output names and scales in a second,
 * then creates the surfaces; the first configure event of a surface makes its EGL window and adds
 * its monitor to the session. The event loop pairs prepareWait() with dispatch(), which runs the
 * listeners here, and these hand each event to the WaylandDesktop method for it. Drawing runs
 * between beginFrame() and endFrame(), which pauses the monitor until its frame callback arrives.
 */
#include "WaylandDesktop.h"

#include "LayerSurfaceView.h"
#include "wallpaper/WallpaperSession.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <EGL/eglext.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// The generated header names a parameter "namespace", which C++ reserves; everything it includes
// is in already, so the rename touches that header alone.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// wl_output v4 names its output itself; before that the name comes from xdg-output.
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kOutputNameVersion = 4;
constexpr uint32_t kXdgOutputNameVersion = 2;

// The listeners of an output get its WaylandOutput as data. A unique_ptr holds that object, so its
// address stays the same when _outputs grows or loses another entry.
WaylandOutput& outputOf(void* data)
{
    return *static_cast<WaylandOutput*>(data);
}

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    static_cast<WaylandDesktop*>(data)->onGlobal(registry, name, interface, version);
}

void registryGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    static_cast<WaylandDesktop*>(data)->onGlobalRemove(name);
}

const wl_registry_listener registryListener = {registryGlobal, registryGlobalRemove};

// Events of no interest still need a function: libwayland aborts when an event arrives for a null
// listener entry.
void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
// The done event closes a batch of changes, so a new scale is acted on here and not when it
// arrives; the surface is resized once for the batch.
void outputDone(void* data, wl_output*)
{
    WaylandOutput& output = outputOf(data);
    output.desktop->onOutputChanged(output);
}
void outputScale(void* data, wl_output*, int32_t factor)
{
    // A buffer scale below 1 is a protocol error. The value is stored here and applied at the
    // first configure or by onOutputChanged().
    outputOf(data).scale = std::max(1, factor);
}
void outputName(void* data, wl_output*, const char* name)
{
    // Replaces the name addOutput() made from the global's number. onConfigure() hands the name to
    // the session when it adds the monitor.
    outputOf(data).name = name;
}
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale, outputName,
                                           outputDescription};

void xdgOutputPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void xdgOutputSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void xdgOutputDone(void*, zxdg_output_v1*) {}
void xdgOutputName(void* data, zxdg_output_v1*, const char* name)
{
    outputOf(data).name = name;
}
void xdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdgOutputListener = {xdgOutputPosition, xdgOutputSize, xdgOutputDone, xdgOutputName,
                                                   xdgOutputDescription};

void layerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height)
{
    WaylandOutput& output = outputOf(data);
    output.desktop->onConfigure(output, serial, width, height);
}

void layerClosed(void* data, zwlr_layer_surface_v1*)
{
    WaylandOutput& output = outputOf(data);
    output.desktop->onClosed(output);
}

const zwlr_layer_surface_v1_listener layerListener = {layerConfigure, layerClosed};

void frameDone(void* data, wl_callback*, uint32_t)
{
    WaylandOutput& output = outputOf(data);
    output.desktop->onFrameDone(output);
}

const wl_callback_listener frameListener = {frameDone};

} // namespace

// The outputs go first, while EGL and the connection still exist: removing a monitor needs the
// context current. The session given to connect() must still be alive for that too. The connection
// goes last, since the other objects belong to it, and the null checks cover a connect() that
// stopped early.
WaylandDesktop::~WaylandDesktop()
{
    while (!_outputs.empty()) {
        destroyOutput(*_outputs.back());
        _outputs.pop_back();
    }
    _pointer.reset();
    _egl.reset();
    if (_viewporter)
        wp_viewporter_destroy(_viewporter);
    if (_xdgOutputManager)
        zxdg_output_manager_v1_destroy(_xdgOutputManager);
    if (_layerShell)
        zwlr_layer_shell_v1_destroy(_layerShell);
    if (_compositor)
        wl_compositor_destroy(_compositor);
    if (_registry)
        wl_registry_destroy(_registry);
    if (_display)
        wl_display_disconnect(_display);
}

std::unique_ptr<DesktopBackend> createWaylandBackend()
{
    return std::make_unique<WaylandDesktop>();
}

// On a return other than Connected, what was created so far stays in the fields and is freed by
// the destructor.
DesktopBackend::Connect WaylandDesktop::connect(WallpaperSession& session, std::string& error)
{
    _session = &session;
    _display = wl_display_connect(nullptr);
    if (!_display) {
        error = "cannot connect to a Wayland compositor (is WAYLAND_DISPLAY set?)";
        return Connect::Unsuitable;
    }
    _registry = wl_display_get_registry(_display);
    wl_registry_add_listener(_registry, &registryListener, this);
    // The globals are announced as events. The roundtrip waits until onGlobal() has run for those
    // that exist now, so the two required ones can be tested right after it.
    if (wl_display_roundtrip(_display) < 0) {
        error = "lost the connection to the Wayland compositor";
        return Connect::Failed;
    }
    if (!_compositor || !_layerShell) {
        error = "this Wayland compositor has no layer-shell (wlr-layer-shell-unstable-v1), which a wallpaper needs";
        return Connect::Unsuitable;
    }
    _egl = std::make_unique<cocos2d::EglContext>();
    std::string eglError;
    if (!_egl->init(EGL_PLATFORM_WAYLAND_KHR, _display, eglError)) {
        error = "no desktop OpenGL through EGL on this Wayland display";
        return Connect::Failed;
    }
    // These outputs were added while globals were still arriving, perhaps ahead of the xdg-output
    // manager, so their xdg-output objects are made here and not in addOutput().
    for (auto& output : _outputs) {
        if (_xdgOutputManager && wl_output_get_version(output->output) < kOutputNameVersion) {
            output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(_xdgOutputManager, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output.get());
        }
    }
    // Names and scales arrive with the outputs' first events; then the surfaces.
    if (wl_display_roundtrip(_display) < 0) {
        error = "lost the connection to the Wayland compositor";
        return Connect::Failed;
    }
    // From here on addOutput() creates the surface of a newly plugged output itself.
    _connected = true;
    for (auto& output : _outputs)
        createSurface(*output);
    return Connect::Connected;
}

// For poll(), between prepareWait() and dispatch(). It needs the display that connect() opened.
int WaylandDesktop::fd() const
{
    return wl_display_get_fd(_display);
}

// After true the caller must go on to dispatch(), because a prepared read has to be ended by
// reading or cancelling. After false no read is left prepared.
bool WaylandDesktop::prepareWait()
{
    // Everything that was already read is handled first, so that poll() cannot sleep on events
    // sitting in the queue.
    while (wl_display_prepare_read(_display) != 0) {
        if (wl_display_dispatch_pending(_display) < 0)
            return false;
    }
    // A full socket (EAGAIN) is not an error: the rest goes out with the next flush.
    if (wl_display_flush(_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(_display);
        return false;
    }
    return true;
}

// Ends the read that prepareWait() prepared. When poll() woke for something else the read is
// cancelled, since reading then could block. wl_display_read_events() merely queues events; their
// handlers run in the dispatch at the end, which also takes what was queued before.
bool WaylandDesktop::dispatch(bool readable)
{
    if (readable) {
        if (wl_display_read_events(_display) < 0)
            return false;
    } else {
        wl_display_cancel_read(_display);
    }
    return wl_display_dispatch_pending(_display) >= 0;
}

// Runs for the globals present at the start and for those that appear later. Where a version is
// not fixed at 1, the lower of the offered one and the highest used here is bound, as asking for
// more than is offered is a protocol error.
void WaylandDesktop::onGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 for wl_surface.damage_buffer, which EGL uses when it can.
        _compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        // Version 1 has all that a background needs.
        _layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= kXdgOutputNameVersion) {
        // Names are the one thing wanted from xdg-output here, so a manager too old to send them
        // is not bound.
        _xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        _viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        addOutput(name, version);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !_pointer) {
        // Version 5 has all a press and a drag need.
        auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        // The first seat announced is the one used: once _pointer is set, later seats match no
        // branch.
        _pointer = std::make_unique<WaylandPointer>(*this, seat);
    }
}

// Gives null for a surface that belongs to no output. The null test matters because an output
// whose surface was destroyed has a null field, which a null argument would match.
WaylandOutput* WaylandDesktop::outputOfSurface(wl_surface* surface)
{
    for (auto& output : _outputs)
        if (surface && output->surface == surface)
            return output.get();
    return nullptr;
}

void WaylandDesktop::addOutput(uint32_t globalName, uint32_t version)
{
    auto output = std::make_unique<WaylandOutput>();
    output->desktop = this;
    output->globalName = globalName;
    // Used when the compositor sends no name: global number 42 gives "output-42".
    output->name = "output-" + std::to_string(globalName);
    output->output = static_cast<wl_output*>(
        wl_registry_bind(_registry, globalName, &wl_output_interface, std::min(version, kOutputVersion)));
    wl_output_add_listener(output->output, &outputListener, output.get());
    // Taken before the move and still good after it, since moving the unique_ptr leaves the object
    // where it is.
    WaylandOutput& added = *output;
    _outputs.push_back(std::move(output));
    // While connect() is still running the layer shell may not be bound yet, so the surface is
    // left to connect().
    if (!_connected)
        return;
    if (_xdgOutputManager && version < kOutputNameVersion) {
        added.xdgOutput = zxdg_output_manager_v1_get_xdg_output(_xdgOutputManager, added.output);
        zxdg_output_v1_add_listener(added.xdgOutput, &xdgOutputListener, &added);
    }
    // Should the scale arrive after the first configure, onOutputChanged() applies it then.
    createSurface(added);
}

// The name is the registry's number for the global, not the output's text name. Numbers of other
// kinds of globals match no output and are ignored.
void WaylandDesktop::onGlobalRemove(uint32_t name)
{
    auto it = std::find_if(_outputs.begin(), _outputs.end(),
                           [name](const std::unique_ptr<WaylandOutput>& o) { return o->globalName == name; });
    if (it == _outputs.end())
        return;
    // The listeners carry the address of this object, so its Wayland objects must go before its
    // memory does.
    destroyOutput(**it);
    _outputs.erase(it);
}

// Needs _compositor and _layerShell. Nothing is drawn yet: a layer surface may take no buffer
// before its first configure is acknowledged, so the EGL part waits for onConfigure().
void WaylandDesktop::createSurface(WaylandOutput& output)
{
    output.surface = wl_compositor_create_surface(_compositor);
    output.layerSurface = zwlr_layer_shell_v1_get_layer_surface(
        _layerShell, output.surface, output.output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wallpaper");
    zwlr_layer_surface_v1_add_listener(output.layerSurface, &layerListener, &output);
    zwlr_layer_surface_v1_set_anchor(output.layerSurface,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Size 0 leaves the choice to the compositor, which the protocol allows only with opposite
    // edges anchored, as they are above.
    zwlr_layer_surface_v1_set_size(output.layerSurface, 0, 0);
    // -1: the surface is not moved for panels, and moves nothing else.
    zwlr_layer_surface_v1_set_exclusive_zone(output.layerSurface, -1);
    // 0: the wallpaper does not take the keyboard focus.
    zwlr_layer_surface_v1_set_keyboard_interactivity(output.layerSurface, 0);
    // The first commit has no buffer; the compositor answers with configure.
    wl_surface_commit(output.surface);
}

// Serves the first size and later ones. Without an EGL window it builds the window, surface, view
// and monitor; after that a changed size goes to applySize(), and an unchanged one just renews the
// opaque region.
void WaylandDesktop::onConfigure(WaylandOutput& output, uint32_t serial, uint32_t width, uint32_t height)
{
    zwlr_layer_surface_v1_ack_configure(output.layerSurface, serial);
    // Size 0 means "your choice"; anchored to all edges it is not sent, but keep what we have.
    if (width == 0 || height == 0) {
        // No size is known yet, so there is nothing to keep, and the setup waits for another
        // configure.
        if (output.width == 0)
            return;
        width = static_cast<uint32_t>(output.width);
        height = static_cast<uint32_t>(output.height);
    }
    // Compared before the fields are overwritten, or no change would ever show.
    const bool sized = output.width != static_cast<int>(width) || output.height != static_cast<int>(height);
    output.width = static_cast<int>(width);
    output.height = static_cast<int>(height);

    // Tells the compositor that it need not draw what lies behind. The region is in surface units,
    // hence the unscaled size, and it can be destroyed at once because setting it copies it.
    wl_region* opaque = wl_compositor_create_region(_compositor);
    wl_region_add(opaque, 0, 0, output.width, output.height);
    wl_surface_set_opaque_region(output.surface, opaque);
    wl_region_destroy(opaque);

    if (!output.eglWindow) {
        // Remembered so that onOutputChanged() can tell a later change of scale from this one.
        output.appliedScale = output.scale;
        wl_surface_set_buffer_scale(output.surface, output.scale);
        output.eglWindow = wl_egl_window_create(output.surface, output.pixelWidth(), output.pixelHeight());
        output.eglSurface = output.eglWindow ? _egl->createWindowSurface(output.eglWindow) : EGL_NO_SURFACE;
        if (output.eglSurface == EGL_NO_SURFACE)
            return;  // nothing can be drawn here; the other outputs go on
        // The session makes the output's wallpaper at once: the context is current on its surface.
        _egl->makeCurrent(output.eglSurface);
        if (LayerSurfaceView* view = LayerSurfaceView::create(*this, output)) {
            // The returned value names this output in the later pause, resize and remove calls to
            // the session.
            output.monitor = _session->addMonitor(view, output.name);
            output.view = view;
        }
    } else if (sized) {
        applySize(output);
    }
}

// The done event also follows changes that do not matter here, so the scale is compared with the
// applied one. Before the first configure there is no window, and onConfigure() picks the scale up
// itself.
void WaylandDesktop::onOutputChanged(WaylandOutput& output)
{
    if (output.eglWindow && output.scale != output.appliedScale)
        applySize(output);
}

void WaylandDesktop::applySize(WaylandOutput& output)
{
    output.appliedScale = output.scale;
    // A new size starts again at the full picture; the session chooses the scale anew.
    output.pictureWidth = output.pictureHeight = 0;
    // -1, -1 unsets the destination, so the surface's size follows from the buffer and its scale
    // again.
    if (output.viewport)
        wp_viewport_set_destination(output.viewport, -1, -1);
    wl_surface_set_buffer_scale(output.surface, output.scale);
    wl_egl_window_resize(output.eglWindow, output.pixelWidth(), output.pixelHeight(), 0, 0);
    // An output whose EGL surface could not be made keeps its window but has no monitor to resize.
    if (output.eglSurface != EGL_NO_SURFACE)
        _session->resizeMonitor(output.monitor, static_cast<float>(output.pixelWidth()),
                                static_cast<float>(output.pixelHeight()));
}

// The output itself stays in _outputs, without a surface, until its global is removed.
void WaylandDesktop::onClosed(WaylandOutput& output)
{
    destroySurface(output);
}

// A frame callback fires once, so it is destroyed here. Clearing the field keeps destroySurface()
// from destroying it a second time.
void WaylandDesktop::onFrameDone(WaylandOutput& output)
{
    wl_callback_destroy(output.frameCallback);
    output.frameCallback = nullptr;
    _session->setPaused(output.monitor, PauseReason::NoFrameDue, false);
}

// One context serves the outputs in turn, so each frame must first switch it to its own surface.
bool WaylandDesktop::beginFrame(WaylandOutput& output)
{
    return _egl->makeCurrent(output.eglSurface);
}

bool WaylandDesktop::endFrame(WaylandOutput& output)
{
    // Asked before the swap, so that it goes out with the swap's commit. The session draws the
    // next frame meanwhile and keeps it until this callback is done.
    output.frameCallback = wl_surface_frame(output.surface);
    wl_callback_add_listener(output.frameCallback, &frameListener, &output);
    // Set ahead of the swap, so that the pause holds whatever the swap returns. onFrameDone()
    // lifts it.
    _session->setPaused(output.monitor, PauseReason::NoFrameDue, true);
    return _egl->swapBuffers(output.eglSurface);
}

void WaylandDesktop::setPictureSize(WaylandOutput& output, int width, int height)
{
    const bool full = width == output.pixelWidth() && height == output.pixelHeight();
    // A stored picture width of 0 stands for the full size, so repeating a request changes
    // nothing. On a 2560 by 1440 pixel output, 1280 by 720 is stored as it is and 2560 by 1440 as
    // 0.
    if (full ? output.pictureWidth == 0 : width == output.pictureWidth && height == output.pictureHeight)
        return;
    if (!full && !output.viewport) {
        // Without a viewport a smaller buffer would make the surface itself smaller, so the
        // request is dropped. Otherwise the viewport is made once and kept, as a surface may have
        // no more than one.
        if (!_viewporter)
            return;
        output.viewport = wp_viewporter_get_viewport(_viewporter, output.surface);
    }
    // The buffer's size and the surface's state go to the compositor together, with the next
    // frame's commit (the swap). A scaled picture keeps buffer scale 1, so that its size need not
    // divide by the output's scale: the destination alone sets the surface's size.
    if (full) {
        wl_surface_set_buffer_scale(output.surface, output.scale);
        // The viewport exists here: a full size gets past the first test only after a scaled one,
        // which made it.
        wp_viewport_set_destination(output.viewport, -1, -1);
        output.pictureWidth = output.pictureHeight = 0;
    } else {
        wl_surface_set_buffer_scale(output.surface, 1);
        // The destination is in surface units, hence the output's width and height and not its
        // pixel size.
        wp_viewport_set_destination(output.viewport, output.width, output.height);
        output.pictureWidth = width;
        output.pictureHeight = height;
    }
    wl_egl_window_resize(output.eglWindow, width, height, 0, 0);
}

// Can run twice for one output, from onClosed() and later from destroyOutput(); the fields are
// cleared so that the guarded calls are skipped the second time. The order runs from user to used:
// monitor, EGL surface, EGL window, layer surface and last the wl_surface they stand on.
void WaylandDesktop::destroySurface(WaylandOutput& output)
{
    if (output.eglSurface != EGL_NO_SURFACE) {
        // The program frees its GL objects for this output: the shared context must be current.
        _egl->makeCurrent(output.eglSurface);
        _session->removeMonitor(output.monitor);
    }
    // Null when no seat was announced.
    if (_pointer)
        _pointer->forget(output);
    output.monitor = 0;
    output.view = nullptr;
    // A callback still pending carries this output's address, so it must not fire once the output
    // is gone.
    if (output.frameCallback)
        wl_callback_destroy(output.frameCallback);
    output.frameCallback = nullptr;
    if (output.viewport)
        wp_viewport_destroy(output.viewport);
    output.viewport = nullptr;
    output.pictureWidth = output.pictureHeight = 0;
    if (_egl)
        _egl->destroySurface(output.eglSurface);
    output.eglSurface = EGL_NO_SURFACE;
    if (output.eglWindow)
        wl_egl_window_destroy(output.eglWindow);
    output.eglWindow = nullptr;
    if (output.layerSurface)
        zwlr_layer_surface_v1_destroy(output.layerSurface);
    output.layerSurface = nullptr;
    if (output.surface)
        wl_surface_destroy(output.surface);
    output.surface = nullptr;
    // 0 means that no size is known, which onConfigure() tests.
    output.width = output.height = 0;
}

void WaylandDesktop::destroyOutput(WaylandOutput& output)
{
    destroySurface(output);
    if (output.xdgOutput)
        zxdg_output_v1_destroy(output.xdgOutput);
    output.xdgOutput = nullptr;
    if (output.output) {
        // A release tells the compositor that the output is no longer used; a destroy drops just
        // the client's side, which is all that older versions offer.
        if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output.output);
        else
            wl_output_destroy(output.output);
    }
    output.output = nullptr;
}
