#pragma once

#include <cstdint>

#include "math/Mat4.h"
#include "math/Size.h"
#include "math/Vec2.h"

namespace cocos2d {

class GLView;

// What the draw of one surface needs to know about that surface. The Director makes one for each
// surface it draws and hands it down through the Renderer (Renderer::frame()), so a node drawn on
// a monitor reads that monitor's sizes and pointer from its draw, never from a global.
struct SurfaceFrame {
    uint32_t surfaceId = 0;       // stable for the life of the surface; 0 for the Director's own view
    GLView* view = nullptr;       // null when the Director has no view (engine tests)
    Size pixelSize;               // the view's frame size: iResolution
    Size designSize;              // its design size after the resolution policy: height 320, width to the aspect
    Vec2 centre;                  // the middle of designSize
    Vec2 pointer;                 // the view's last press or drag in design points; the centre until then
    Vec2 pressedAt;               // where the left button last went down, design points
    bool pointerDown = false;     // the left button is held
    bool pointerPressed = false;  // it went down since the pointer was last reset (a new wallpaper, a resize)
    uint32_t presses = 0;         // times it went down on this surface: a new press is a new count
    Mat4 projection;              // design points to clip space
};

} // namespace cocos2d
