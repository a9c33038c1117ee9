/*
 * Holds the GLSL text of a vertex shader that outputs both the transformed and the untransformed
 * position.
 */
#include "renderer/backend/BuiltinShaders.h"

namespace cocos2d {

const char* positionVert = R"(

attribute vec4 a_position;

#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

uniform mat4 u_MVPMatrix;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_position = a_position;
}
)";

} // namespace cocos2d
