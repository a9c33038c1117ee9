#pragma once

#include "math/Size.h"
#include "math/Vec2.h"

namespace cocos2d {
class GLView;
class Scene;
}

// One place the wallpaper is shown: a monitor's view and what that monitor's own whole picture
// needs. What is shown (the node, its clock and program) knows nothing of where; the desktop side
// knows nothing of nodes. Drawn by the Director unless paused.
struct Surface {
    cocos2d::GLView* view = nullptr;  // retained by the SurfaceSet
    cocos2d::Scene* scene = nullptr;  // this monitor's own wallpaper, or null for the running scene; retained
    cocos2d::Size pixelSize;          // iResolution and u_screenSize
    cocos2d::Size designSize;         // the view's design size: height 320, width follows the aspect
    cocos2d::Vec2 centre;             // `center`, the middle of designSize
    cocos2d::Vec2 pointer;            // iMouse in design points; the centre until a press
    bool minimised = false;           // the view's window is iconified
    bool hidden = false;              // other windows cover the whole monitor, or the session is locked
    bool awaitingHost = false;        // the view is kept hidden until a desktop shell holds it again

    bool paused() const { return minimised || hidden || awaitingHost; }

    // Takes the view's current sizes. A new size puts the pointer back at the centre, as a
    // resize does for the node. Returns whether anything changed.
    bool fitToView();
};
