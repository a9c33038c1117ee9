#include "renderer/backend/GL.h"

#include <cstring>

// This file includes nothing else: a Windows header here came in through GL.h.
#if defined(_WIN32) && (defined(_WINDOWS_) || defined(_INC_WINDOWS))
#error "renderer/backend/GL.h pulled in <windows.h>"
#endif

namespace cocos2d {
namespace gl {

#define COCOS2D_GL_DEFINE(type, name, glName) type name = nullptr;
COCOS2D_GL_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TEXTURE_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TIMER_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_DEFINE)
#undef COCOS2D_GL_DEFINE

namespace {

bool loaded = false;
bool texturesComplete = false;
bool timersComplete = false;
bool toolsComplete = false;
bool software = false;

const char* text(GLenum name)
{
    const GLubyte* value = GetString(name);
    return value ? reinterpret_cast<const char*>(value) : "";
}

// "4.5 (Compatibility Profile) Mesa 22.3.6", "3.0.0 - Build ...": at least major.minor?
bool versionAtLeast(int major, int minor)
{
    int haveMajor = 0, haveMinor = 0;
    const char* version = text(GL_VERSION);
    while (*version >= '0' && *version <= '9')
        haveMajor = haveMajor * 10 + (*version++ - '0');
    if (*version == '.') {
        ++version;
        while (*version >= '0' && *version <= '9')
            haveMinor = haveMinor * 10 + (*version++ - '0');
    }
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

// A compatibility context still lists its extensions as one string of names separated by spaces.
bool hasExtension(const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* at = text(GL_EXTENSIONS); (at = std::strstr(at, name)) != nullptr; at += length) {
        if (at[length] == ' ' || at[length] == '\0')
            return true;
    }
    return false;
}

bool softwareRenderer()
{
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"};
    const char* renderer = text(GL_RENDERER);
    for (const char* name : kSoftware) {
        if (std::strstr(renderer, name))
            return true;
    }
    return false;
}

} // namespace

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
    // A resolver hands out entry points the driver may not support (Mesa's do for any name): timer
    // queries count only where the context says it has them.
    COCOS2D_GL_LOAD_LIST(COCOS2D_GL_TIMER_FUNCTIONS, complete);
    timersComplete = complete && (versionAtLeast(3, 3) || hasExtension("GL_ARB_timer_query") ||
                                  hasExtension("GL_EXT_timer_query"));
    if (!timersComplete) {
        COCOS2D_GL_TIMER_FUNCTIONS(COCOS2D_GL_RESET)
    }
    complete = loaded;
    COCOS2D_GL_LOAD_LIST(COCOS2D_GL_TOOL_FUNCTIONS, complete);
    toolsComplete = complete;
    software = loaded && softwareRenderer();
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

bool hasTimerQueries()
{
    return timersComplete;
}

bool isSoftwareRenderer()
{
    return software;
}

} // namespace gl
} // namespace cocos2d
