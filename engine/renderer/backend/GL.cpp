#include "renderer/backend/GL.h"

// This file includes nothing else: a Windows header here came in through GL.h.
#if defined(_WIN32) && (defined(_WINDOWS_) || defined(_INC_WINDOWS))
#error "renderer/backend/GL.h pulled in <windows.h>"
#endif

namespace cocos2d {
namespace gl {

#define COCOS2D_GL_DEFINE(type, name, glName) type name = nullptr;
COCOS2D_GL_FUNCTIONS(COCOS2D_GL_DEFINE)
#undef COCOS2D_GL_DEFINE

namespace {
bool loaded = false;
}

bool loadFunctions(ProcResolver resolve)
{
    bool complete = resolve != nullptr;
#define COCOS2D_GL_LOAD(type, name, glName)                           \
    name = complete ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    complete = complete && name != nullptr;
    COCOS2D_GL_FUNCTIONS(COCOS2D_GL_LOAD)
#undef COCOS2D_GL_LOAD

    if (!complete) {
#define COCOS2D_GL_RESET(type, name, glName) name = nullptr;
        COCOS2D_GL_FUNCTIONS(COCOS2D_GL_RESET)
#undef COCOS2D_GL_RESET
    }
    loaded = complete;
    return loaded;
}

bool isLoaded()
{
    return loaded;
}

} // namespace gl
} // namespace cocos2d
