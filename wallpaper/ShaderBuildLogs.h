#pragma once

// The driver's info logs of one build. The engine never reads them (on Windows a broken
// wallpaper stays silent), so nimbo-shader and the Linux wallpaper have the same two texts
// compiled and linked once more here. The two log functions are not in the engine's list: each
// caller resolves them from its own context and hands them over.

#include <string>

#include "renderer/backend/GL.h"
#include "wallpaper/ShaderDiagnostics.h"

struct InfoLogFunctions {
    PFNGLGETSHADERINFOLOGPROC shaderLog = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC programLog = nullptr;
};

// Needs the context current and the engine's GL functions loaded; without them every log is
// empty and nothing counts as compiled.
BuildLogs readBuildLogs(const std::string& vertex, const std::string& fragment, const InfoLogFunctions& functions);
