#pragma once

// The driver's info logs of one build. The engine never reads them (on Windows a broken
// wallpaper stays silent), so nimbo-shader and the Linux wallpaper have the same two texts
// compiled and linked once more here, with the log functions of the loader's tools' list.

#include <string>
#include <vector>

#include "renderer/backend/GL.h"
#include "wallpaper/ShaderDiagnostics.h"

// Needs the context current and the engine's GL functions loaded; without them every log is
// empty and nothing counts as compiled (and without the tools' list, every log is empty).
BuildLogs readBuildLogs(const std::string& vertex, const std::string& fragment);

// Every message of one pass's build, in its file's own lines (a Common pass's in commonFile's):
// the wrapper's refusal when it refused the text, else the driver's logs of the wrapped text, read
// again. What nimbo-shader prints of each pass, and where the Linux wallpaper takes its first error.
std::vector<Diagnostic> diagnosePassBuild(const std::string& file, const std::string& text, const WrappedShader& wrapped,
                                          const std::string& commonFile, bool built);
