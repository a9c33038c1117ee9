#pragma once

// What the tools say about a wallpaper's inputs: the declared types of the nine uniforms checked
// against what the wallpaper writes. The driver's logs become FILE:LINE:COL messages in
// wallpaper/ShaderDiagnostics, which the Linux wallpaper shares. Pure text work: nothing here
// needs GL.

#include <string>
#include <vector>

#include "wallpaper/ShaderDiagnostics.h"

namespace shadertool {

// One active uniform of a linked program, as the driver reports it.
struct ActiveUniform {
    std::string name;
    unsigned int glType = 0;
    int count = 1;  // array elements
};

std::string glslTypeName(unsigned int glType);

// Checks the active uniforms against the nine inputs the wallpaper writes: a type that gets fewer
// components than it declares is a warning (the rest reads 0), one that gets cut short or is not
// made of floats is an error; iChannel0 and uniforms outside the nine are warnings (they only
// ever read 0).
std::vector<Diagnostic> checkInputs(const std::string& file, const std::string& text,
                                    const std::vector<ActiveUniform>& uniforms);

// The active ones among the nine inputs, in the wallpaper's slot order, as "name (type)".
std::vector<std::string> activeInputs(const std::vector<ActiveUniform>& uniforms);

} // namespace shadertool
