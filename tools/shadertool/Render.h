#pragma once

#include <vector>

#include "math/Vec2.h"

class ShaderNode;
class Stage;

namespace shadertool {

class OffscreenView;

// One frame of node as the wallpaper shows it `seconds` after it was chosen, optionally after a
// click at a point in design units: the node enters the stage, its clock is advanced as the
// scheduler would advance it, and the drawn frame is read back (RGBA, bottom row first). The node
// must have built and be in no scene yet.
std::vector<unsigned char> renderFrame(Stage& stage, OffscreenView& view, ShaderNode* node, double seconds,
                                       const cocos2d::Vec2* click = nullptr);

} // namespace shadertool
