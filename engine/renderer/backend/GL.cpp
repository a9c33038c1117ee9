#include "renderer/backend/GL.h"

// This file includes nothing else: a Windows header here came in through GL.h.
#if defined(_WIN32) && (defined(_WINDOWS_) || defined(_INC_WINDOWS))
#error "renderer/backend/GL.h pulled in <windows.h>"
#endif

namespace cocos2d {
namespace gl {

#define COCOS2D_GL_DEFINE(type, name, glName) type name = nullptr;
COCOS2D_GL_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_DEFINE)
#undef COCOS2D_GL_DEFINE

namespace {
bool loaded = false;
bool toolsLoaded = false;
}

bool loadFunctions(ProcResolver resolve)
{
    bool complete = resolve != nullptr;
#define COCOS2D_GL_LOAD(type, name, glName)                           \
    name = complete ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    complete = complete && name != nullptr;
    COCOS2D_GL_FUNCTIONS(COCOS2D_GL_LOAD)
#undef COCOS2D_GL_LOAD

    bool tools = complete;
#define COCOS2D_GL_LOAD_TOOL(type, name, glName)                   \
    name = tools ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    tools = tools && name != nullptr;
    COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_LOAD_TOOL)
#undef COCOS2D_GL_LOAD_TOOL

#define COCOS2D_GL_RESET(type, name, glName) name = nullptr;
    if (!complete) {
        COCOS2D_GL_FUNCTIONS(COCOS2D_GL_RESET)
    }
    if (!tools) {
        COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_RESET)
    }
#undef COCOS2D_GL_RESET
    loaded = complete;
    toolsLoaded = tools;
    return loaded;
}

bool isLoaded()
{
    return loaded;
}

bool hasToolFunctions()
{
    return toolsLoaded;
}

} // namespace gl
} // namespace cocos2d
