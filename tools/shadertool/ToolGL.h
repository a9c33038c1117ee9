#pragma once

// The GL entry points the tools call beyond the engine's own list: the info logs that the engine
// deliberately never reads, and the framebuffer objects that offscreen frames are drawn into.

#include "renderer/backend/GL.h"
#include "wallpaper/ShaderBuildLogs.h"

namespace shadertool {
namespace toolgl {

using GetStringProc = const GLubyte*(COCOS2D_GLAPIENTRY*)(GLenum name);

#define SHADERTOOL_GL_FUNCTIONS(X)                                                       \
    X(GetStringProc, GetString, "glGetString")                                           \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, "glGetShaderInfoLog")                 \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, "glGetProgramInfoLog")              \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, "glGenFramebuffers")                    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, "glDeleteFramebuffers")           \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, "glBindFramebuffer")                    \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, "glGenRenderbuffers")                 \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, "glDeleteRenderbuffers")        \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, "glBindRenderbuffer")                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, "glRenderbufferStorage")        \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, "glFramebufferRenderbuffer") \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, "glCheckFramebufferStatus")

#define SHADERTOOL_GL_DECLARE(type, name, glName) extern type name;
SHADERTOOL_GL_FUNCTIONS(SHADERTOOL_GL_DECLARE)
#undef SHADERTOOL_GL_DECLARE

// Resolves the list from the current context; all or nothing, like the engine's loader.
bool load(cocos2d::gl::ProcResolver resolve);
bool isLoaded();
// The two log functions, for readBuildLogs.
InfoLogFunctions infoLogFunctions();

} // namespace toolgl
} // namespace shadertool
