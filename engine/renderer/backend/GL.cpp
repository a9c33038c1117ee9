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
#undef COCOS2D_GL_DEFINE

namespace {
bool loaded = false;
bool texturesComplete = false;
}

bool loadFunctions(ProcResolver resolve)
{
    bool complete = resolve != nullptr;
#define COCOS2D_GL_LOAD(type, name, glName)                           \
    name = complete ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    complete = complete && name != nullptr;
    COCOS2D_GL_FUNCTIONS(COCOS2D_GL_LOAD)
#undef COCOS2D_GL_LOAD

#define COCOS2D_GL_RESET(type, name, glName) name = nullptr;
    if (!complete) {
        COCOS2D_GL_FUNCTIONS(COCOS2D_GL_RESET)
    }
    loaded = complete;

    bool textures = complete;
#define COCOS2D_GL_LOAD_TEXTURES(type, name, glName)                  \
    name = textures ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    textures = textures && name != nullptr;
    COCOS2D_GL_TEXTURE_FUNCTIONS(COCOS2D_GL_LOAD_TEXTURES)
#undef COCOS2D_GL_LOAD_TEXTURES
    if (!textures) {
        COCOS2D_GL_TEXTURE_FUNCTIONS(COCOS2D_GL_RESET)
    }
#undef COCOS2D_GL_RESET
    texturesComplete = textures;
    return loaded;
}

bool isLoaded()
{
    return loaded;
}

bool texturesLoaded()
{
    return texturesComplete;
}

} // namespace gl
} // namespace cocos2d
