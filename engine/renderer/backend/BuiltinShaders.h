#pragma once

namespace cocos2d {

// The position-only vertex program: passes a_position through u_MVPMatrix and hands it on in
// v_position. GLSL 1.10 without a version line, so it links with wallpaper fragments of that dialect.
extern const char* positionVert;

} // namespace cocos2d
