#pragma once

// The OpenGL entry points the engine calls, loaded at run time through a resolver that whoever
// made the context hands over: glfwGetProcAddress for the GLFW view (engine_glfw), and
// eglGetProcAddress for the Wayland program and the tools' EGL context. The core itself needs the
// OpenGL headers only, links no GL or windowing library, and so the Linux program needs no GLFW.
//
// Windows' opengl32 exports GL 1.1 only and MinGW's GL/gl.h declares no more, so every function,
// 1.1 included, goes through one table: the same code path on every system, and a function that
// is not listed here cannot be called by accident. A resolver must therefore return the 1.1
// functions too: glfwGetProcAddress falls back to the opengl32 exports for those that
// wglGetProcAddress does not return, and Mesa's eglGetProcAddress returns every core function
// (EGL_KHR_get_all_proc_addresses).

// Windows' GL/gl.h needs APIENTRY and WINGDIAPI, and MinGW's includes <windows.h> when either is
// missing; glext.h includes it when APIENTRY is. Definitions of our own for the two headers only
// (what glfw3.h does for GL/gl.h) keep Windows headers out of portable code; GL.cpp checks it.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define COCOS2D_GL_APIENTRY_DEFINED
#endif
#if defined(_WIN32) && !defined(WINGDIAPI)
#define WINGDIAPI __declspec(dllimport)
#define COCOS2D_GL_WINGDIAPI_DEFINED
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#ifdef COCOS2D_GL_APIENTRY_DEFINED
#undef APIENTRY
#undef COCOS2D_GL_APIENTRY_DEFINED
#endif
#ifdef COCOS2D_GL_WINGDIAPI_DEFINED
#undef WINGDIAPI
#undef COCOS2D_GL_WINGDIAPI_DEFINED
#endif

#if defined(_WIN32)
#define COCOS2D_GLAPIENTRY __stdcall
#else
#define COCOS2D_GLAPIENTRY
#endif

namespace cocos2d {
namespace gl {

// GL 1.1 has no PFN types in glext.h.
using ClearProc = void(COCOS2D_GLAPIENTRY*)(GLbitfield mask);
using ClearColorProc = void(COCOS2D_GLAPIENTRY*)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
using ViewportProc = void(COCOS2D_GLAPIENTRY*)(GLint x, GLint y, GLsizei width, GLsizei height);
using EnableProc = void(COCOS2D_GLAPIENTRY*)(GLenum cap);
using DisableProc = void(COCOS2D_GLAPIENTRY*)(GLenum cap);
using DrawArraysProc = void(COCOS2D_GLAPIENTRY*)(GLenum mode, GLint first, GLsizei count);
using GetIntegervProc = void(COCOS2D_GLAPIENTRY*)(GLenum pname, GLint* data);
using GetErrorProc = GLenum(COCOS2D_GLAPIENTRY*)();
using FinishProc = void(COCOS2D_GLAPIENTRY*)();
using ReadPixelsProc = void(COCOS2D_GLAPIENTRY*)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                                  GLenum type, void* pixels);
using GetStringProc = const GLubyte*(COCOS2D_GLAPIENTRY*)(GLenum name);
using GenTexturesProc = void(COCOS2D_GLAPIENTRY*)(GLsizei n, GLuint* textures);
using DeleteTexturesProc = void(COCOS2D_GLAPIENTRY*)(GLsizei n, const GLuint* textures);
using BindTextureProc = void(COCOS2D_GLAPIENTRY*)(GLenum target, GLuint texture);
using TexImage2DProc = void(COCOS2D_GLAPIENTRY*)(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                                 GLsizei height, GLint border, GLenum format, GLenum type,
                                                 const void* pixels);
using TexParameteriProc = void(COCOS2D_GLAPIENTRY*)(GLenum target, GLenum name, GLint value);
using PixelStoreiProc = void(COCOS2D_GLAPIENTRY*)(GLenum name, GLint value);

// X(type, our name, GL name): the whole list, declared here and defined and loaded in GL.cpp.
#define COCOS2D_GL_FUNCTIONS(X)                                          \
    X(ClearProc, Clear, "glClear")                                       \
    X(ClearColorProc, ClearColor, "glClearColor")                        \
    X(ViewportProc, Viewport, "glViewport")                              \
    X(EnableProc, Enable, "glEnable")                                    \
    X(DisableProc, Disable, "glDisable")                                 \
    X(DrawArraysProc, DrawArrays, "glDrawArrays")                        \
    X(GetIntegervProc, GetIntegerv, "glGetIntegerv")                     \
    X(GetErrorProc, GetError, "glGetError")                              \
    X(FinishProc, Finish, "glFinish")                                    \
    X(ReadPixelsProc, ReadPixels, "glReadPixels")                        \
    X(GetStringProc, GetString, "glGetString")                           \
    X(PFNGLGENBUFFERSPROC, GenBuffers, "glGenBuffers")                   \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, "glDeleteBuffers")          \
    X(PFNGLBINDBUFFERPROC, BindBuffer, "glBindBuffer")                   \
    X(PFNGLBUFFERDATAPROC, BufferData, "glBufferData")                   \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, "glBufferSubData")          \
    X(PFNGLCREATESHADERPROC, CreateShader, "glCreateShader")             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, "glShaderSource")             \
    X(PFNGLCOMPILESHADERPROC, CompileShader, "glCompileShader")          \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, "glGetShaderiv")                \
    X(PFNGLDELETESHADERPROC, DeleteShader, "glDeleteShader")             \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, "glCreateProgram")          \
    X(PFNGLATTACHSHADERPROC, AttachShader, "glAttachShader")             \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, "glLinkProgram")                \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, "glGetProgramiv")             \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, "glDeleteProgram")          \
    X(PFNGLUSEPROGRAMPROC, UseProgram, "glUseProgram")                   \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform, "glGetActiveUniform") \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, "glGetUniformLocation") \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv, "glUniform1fv")                   \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv, "glUniform2fv")                   \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv, "glUniform3fv")                   \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv, "glUniform4fv")                   \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv, "glUniform1iv")                   \
    X(PFNGLUNIFORM2IVPROC, Uniform2iv, "glUniform2iv")                   \
    X(PFNGLUNIFORM3IVPROC, Uniform3iv, "glUniform3iv")                   \
    X(PFNGLUNIFORM4IVPROC, Uniform4iv, "glUniform4iv")                   \
    X(PFNGLUNIFORMMATRIX2FVPROC, UniformMatrix2fv, "glUniformMatrix2fv") \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv, "glUniformMatrix3fv") \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, "glUniformMatrix4fv") \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, "glEnableVertexAttribArray") \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, "glDisableVertexAttribArray") \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, "glVertexAttribPointer")

// Textures, render targets and sampler objects: what a wallpaper with images and buffers draws
// with, and a surface drawn at a lower render scale. OpenGL 3.3, which the dialects other than ours
// need anyway; loaded apart from the list above, so that a driver without them still draws our
// own wallpapers (at full scale).
#define COCOS2D_GL_TEXTURE_FUNCTIONS(X)                                                   \
    X(GenTexturesProc, GenTextures, "glGenTextures")                                      \
    X(DeleteTexturesProc, DeleteTextures, "glDeleteTextures")                             \
    X(BindTextureProc, BindTexture, "glBindTexture")                                      \
    X(TexImage2DProc, TexImage2D, "glTexImage2D")                                         \
    X(TexParameteriProc, TexParameteri, "glTexParameteri")                                \
    X(PixelStoreiProc, PixelStorei, "glPixelStorei")                                      \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, "glActiveTexture")                           \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap, "glGenerateMipmap")                        \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, "glGenFramebuffers")                     \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, "glDeleteFramebuffers")            \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, "glBindFramebuffer")                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, "glFramebufferTexture2D")      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, "glCheckFramebufferStatus") \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, "glBlitFramebuffer")                     \
    X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv, "glClearBufferfv")                           \
    X(PFNGLGENSAMPLERSPROC, GenSamplers, "glGenSamplers")                                 \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers, "glDeleteSamplers")                        \
    X(PFNGLBINDSAMPLERPROC, BindSampler, "glBindSampler")                                 \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri, "glSamplerParameteri")

// Timer queries (GL 3.3, ARB_timer_query, EXT_timer_query): what a frame cost the GPU, read a few
// frames later. Not required: without them a frame's cost is its own time.
#define COCOS2D_GL_TIMER_FUNCTIONS(X)                                                     \
    X(PFNGLGENQUERIESPROC, GenQueries, "glGenQueries")                                    \
    X(PFNGLDELETEQUERIESPROC, DeleteQueries, "glDeleteQueries")                           \
    X(PFNGLBEGINQUERYPROC, BeginQuery, "glBeginQuery")                                    \
    X(PFNGLENDQUERYPROC, EndQuery, "glEndQuery")                                          \
    X(PFNGLGETQUERYOBJECTIVPROC, GetQueryObjectiv, "glGetQueryObjectiv")                  \
    X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v, "glGetQueryObjectui64v")

// What the tools and the Linux wallpaper's diagnostics call beyond that: the info logs that the
// engine deliberately never reads, and the renderbuffers that the tools' offscreen frames are
// drawn into (with the framebuffer objects above). Loaded by the same loader, but required by
// neither list above.
#define COCOS2D_GL_TOOL_FUNCTIONS(X)                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, "glGetShaderInfoLog")                 \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, "glGetProgramInfoLog")              \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, "glGenRenderbuffers")                 \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, "glDeleteRenderbuffers")        \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, "glBindRenderbuffer")                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, "glRenderbufferStorage")        \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, "glFramebufferRenderbuffer")

#define COCOS2D_GL_DECLARE(type, name, glName) extern type name;
COCOS2D_GL_FUNCTIONS(COCOS2D_GL_DECLARE)
COCOS2D_GL_TEXTURE_FUNCTIONS(COCOS2D_GL_DECLARE)
COCOS2D_GL_TIMER_FUNCTIONS(COCOS2D_GL_DECLARE)
COCOS2D_GL_TOOL_FUNCTIONS(COCOS2D_GL_DECLARE)
#undef COCOS2D_GL_DECLARE

// What a resolver returns for a GL name: the function, to be cast to its own type, or null. The
// same type as GLFWglproc and EGL's __eglMustCastToProperFunctionPointerType, so that
// glfwGetProcAddress and eglGetProcAddress are resolvers as they stand.
using ProcAddress = void (*)();
using ProcResolver = ProcAddress (*)(const char* name);

// Resolves every function of the list from the context current on this thread, through resolve.
// All or nothing: if one is missing (or resolve is null), every pointer is left null and the
// engine keeps running without GL.
bool loadFunctions(ProcResolver resolve);
// True once loadFunctions() has succeeded; until then the backend makes no GL call.
bool isLoaded();
// True when loadFunctions() also found every texture function; until then textures and render
// targets make no GL call and stay empty.
bool texturesLoaded();
// True when it also found every function of the tools' list.
bool hasToolFunctions();
// True when the driver has timer queries (GL 3.3, ARB_timer_query or EXT_timer_query). A
// resolver hands out entry points that the driver may not support (Mesa's do for every name),
// so both are decided from the version and the extensions the context reports.
bool hasTimerQueries();
// True when GL_RENDERER names a renderer that draws on the CPU (Mesa's llvmpipe, softpipe and
// swrast, Windows' GDI Generic): its GPU time is the CPU's, spent when the frame is flushed.
bool isSoftwareRenderer();

} // namespace gl
} // namespace cocos2d
