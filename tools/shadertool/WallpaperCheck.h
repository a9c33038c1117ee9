#pragma once

// check for everything that is not a plain file of our own dialect: a Shadertoy, Book of Shaders
// or GLSL Sandbox file, or a wallpaper folder. Each pass is wrapped and built as the wallpaper
// builds it (PassRunner::buildPassProgram), the driver's messages are taken back to the file's own
// lines, and the inputs, channels and folder are checked.

#include <cstdio>
#include <string>
#include <vector>

#include "shadertool/Diagnostics.h"
#include "shadertool/ShaderBuild.h"
#include "wallpaper/LoopPeriod.h"
#include "wallpaper/ShaderDialect.h"
#include "wallpaper/WallpaperPlan.h"

namespace shadertool {

struct PassCheck {
    std::string file;
    PassId id = PassId::Image;
    bool built = false;
    WrappedShader wrapped;
    std::vector<ActiveUniform> uniforms;
};

struct WallpaperCheck {
    std::string path;
    BuildReport::Outcome outcome = BuildReport::Outcome::FileError;
    ShaderDialect dialect = ShaderDialect::Shadertoy;
    WallpaperPlan plan;
    std::vector<Diagnostic> diagnostics;  // in the order they are printed
    std::vector<PassCheck> passes;
    LoopPeriod period;  // the image pass's
    std::string hint;   // what to change, when it does not build

    bool ok() const { return outcome == BuildReport::Outcome::Built && count(Severity::Error) == 0; }
    int count(Severity severity) const;
};

// True for a file to check as our own dialect has always been checked (buildShaderFile): a file
// that is there, is text, and declares our inputs or no dialect's at all. A missing file counts too,
// so that it is reported as before.
bool isOurDialectFile(const std::string& path);

// Needs a current context with the engine's and the tools' GL functions loaded.
WallpaperCheck checkWallpaper(const std::string& path);

void printWallpaperCheck(const WallpaperCheck& check, std::FILE* out);

} // namespace shadertool
