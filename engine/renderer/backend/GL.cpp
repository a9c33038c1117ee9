#include "renderer/backend/GL.h"

// This file includes nothing else: a Windows header here came in through GL.h.
#if defined(_WIN32) && (defined(_WINDOWS_) || defined(_INC_WINDOWS))
#error "renderer/backend/GL.h pulled in <windows.h>"
#endif

namespace cocos2d {
namespace gl {

#define COCOS2D_GL_DEFINE(type, name, glName) type name = nullptr;
COCOS2D_GL_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TEXTURE_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_DEFINE)
#undef COCOS2D_GL_DEFINE

namespace {
bool loaded = false;
bool texturesComplete = false;
bool toolsComplete = false;
}

// Resolves one list into `complete`, which stays true only while every function is found; a list
// that is not complete is left all null, so no part of it is ever called.
#define COCOS2D_GL_LOAD(type, name, glName)                              \
    name = complete ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    complete = complete && name != nullptr;
#define COCOS2D_GL_RESET(type, name, glName) name = nullptr;
#define COCOS2D_GL_LOAD_LIST(LIST, complete) \
    do {                                      \
        LIST(COCOS2D_GL_LOAD)                 \
        if (!complete) {                      \
            LIST(COCOS2D_GL_RESET)            \
        }                                     \
    } while (false)

bool loadFunctions(ProcResolver resolve)
{
    bool complete = resolve != nullptr;
    COCOS2D_GL_LOAD_LIST(COCOS2D_GL_FUNCTIONS, complete);
    loaded = complete;
    // The optional lists only beside the required one.
    COCOS2D_GL_LOAD_LIST(COCOS2D_GL_TEXTURE_FUNCTIONS, complete);
    texturesComplete = complete;
    complete = loaded;
    COCOS2D_GL_LOAD_LIST(COCOS2D_GL_TOOL_FUNCTIONS, complete);
    toolsComplete = complete;
    return loaded;
}

#undef COCOS2D_GL_LOAD_LIST
#undef COCOS2D_GL_RESET
#undef COCOS2D_GL_LOAD

bool isLoaded()
{
    return loaded;
}

bool texturesLoaded()
{
    return texturesComplete;
}

bool hasToolFunctions()
{
    return toolsComplete;
}

} // namespace gl
} // namespace cocos2d
