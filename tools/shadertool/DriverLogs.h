#pragma once

// The driver's own words about a program: the engine never reads its logs (a broken wallpaper
// stays silent), so the tools compile the same texts once more to hear them.

#include <string>

#include "renderer/backend/GL.h"

namespace shadertool {

struct StageLog {
    bool compiled = false;
    std::string log;
    GLuint shader = 0;  // for linkLog; delete with releaseStage
};

StageLog compileForLog(GLenum stage, const std::string& source);
// Links the two compiled stages and returns the log.
std::string linkLog(const StageLog& vertex, const StageLog& fragment);
void releaseStage(StageLog& stage);

} // namespace shadertool
