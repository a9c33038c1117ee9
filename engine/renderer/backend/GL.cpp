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
COCOS2D_GL_TARGET_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TIMER_FUNCTIONS(COCOS2D_GL_DEFINE)
COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_DEFINE)
#undef COCOS2D_GL_DEFINE

namespace {

bool loaded = false;
bool toolsLoaded = false;
bool targetsLoaded = false;
bool timersLoaded = false;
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
    const char* renderer = text(GL_RENDERER);
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"};
    for (const char* name : kSoftware) {
        if (std::strstr(renderer, name))
            return true;
    }
    return false;
}

} // namespace

bool loadFunctions(ProcResolver resolve)
{
    bool complete = resolve != nullptr;
#define COCOS2D_GL_LOAD(type, name, glName)                           \
    name = complete ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    complete = complete && name != nullptr;
    COCOS2D_GL_FUNCTIONS(COCOS2D_GL_LOAD)
#undef COCOS2D_GL_LOAD

    // Each optional list is all or nothing, like the one above.
    bool targets = complete, timers = complete, tools = complete;
#define COCOS2D_GL_LOAD_INTO(flag, type, name, glName)               \
    name = flag ? reinterpret_cast<type>(resolve(glName)) : nullptr; \
    flag = flag && name != nullptr;
#define COCOS2D_GL_LOAD_TARGET(type, name, glName) COCOS2D_GL_LOAD_INTO(targets, type, name, glName)
#define COCOS2D_GL_LOAD_TIMER(type, name, glName) COCOS2D_GL_LOAD_INTO(timers, type, name, glName)
#define COCOS2D_GL_LOAD_TOOL(type, name, glName) COCOS2D_GL_LOAD_INTO(tools, type, name, glName)
    COCOS2D_GL_TARGET_FUNCTIONS(COCOS2D_GL_LOAD_TARGET)
    COCOS2D_GL_TIMER_FUNCTIONS(COCOS2D_GL_LOAD_TIMER)
    COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_LOAD_TOOL)
#undef COCOS2D_GL_LOAD_TARGET
#undef COCOS2D_GL_LOAD_TIMER
#undef COCOS2D_GL_LOAD_TOOL
#undef COCOS2D_GL_LOAD_INTO

    if (complete) {
        targets = targets && (versionAtLeast(3, 0) || hasExtension("GL_ARB_framebuffer_object"));
        timers = timers && (versionAtLeast(3, 3) || hasExtension("GL_ARB_timer_query") ||
                            hasExtension("GL_EXT_timer_query"));
    }

#define COCOS2D_GL_RESET(type, name, glName) name = nullptr;
    if (!complete) {
        COCOS2D_GL_FUNCTIONS(COCOS2D_GL_RESET)
    }
    if (!targets) {
        COCOS2D_GL_TARGET_FUNCTIONS(COCOS2D_GL_RESET)
    }
    if (!timers) {
        COCOS2D_GL_TIMER_FUNCTIONS(COCOS2D_GL_RESET)
    }
    if (!tools) {
        COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_RESET)
    }
#undef COCOS2D_GL_RESET
    loaded = complete;
    targetsLoaded = targets;
    timersLoaded = timers;
    toolsLoaded = tools && targets;
    software = complete && softwareRenderer();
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

bool hasTargetFunctions()
{
    return targetsLoaded;
}

bool hasTimerQueries()
{
    return timersLoaded;
}

bool isSoftwareRenderer()
{
    return software;
}

} // namespace gl
} // namespace cocos2d
