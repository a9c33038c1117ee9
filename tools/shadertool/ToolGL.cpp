/*
 * Holds the pointers for the entry points listed in ToolGL.h and fills them through a resolver:
 * load() must return true before any is called, since they are null until then and again after a
 * failed load.
 */
#include "shadertool/ToolGL.h"

namespace shadertool {
namespace toolgl {

#define SHADERTOOL_GL_DEFINE(type, name, glName) type name = nullptr;
SHADERTOOL_GL_FUNCTIONS(SHADERTOOL_GL_DEFINE)
#undef SHADERTOOL_GL_DEFINE

namespace {
bool loaded = false;
}

bool load(cocos2d::gl::ProcResolver resolve)
{
    bool complete = resolve != nullptr;
// Once one name resolves to null, the rest are set to null without asking the resolver; a null
// resolver is never called.
#define SHADERTOOL_GL_LOAD(type, name, glName)                                \
    name = complete ? reinterpret_cast<type>(resolve(glName)) : nullptr;      \
    complete = complete && name != nullptr;
    SHADERTOOL_GL_FUNCTIONS(SHADERTOOL_GL_LOAD)
#undef SHADERTOOL_GL_LOAD
    if (!complete) {
#define SHADERTOOL_GL_RESET(type, name, glName) name = nullptr;
        SHADERTOOL_GL_FUNCTIONS(SHADERTOOL_GL_RESET)
#undef SHADERTOOL_GL_RESET
    }
    loaded = complete;
    return loaded;
}

bool isLoaded()
{
    return loaded;
}

InfoLogFunctions infoLogFunctions()
{
    InfoLogFunctions functions;
    functions.shaderLog = GetShaderInfoLog;
    functions.programLog = GetProgramInfoLog;
    return functions;
}

} // namespace toolgl
} // namespace shadertool
