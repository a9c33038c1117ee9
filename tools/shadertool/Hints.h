#pragma once

// The one line check adds for a shader that does not build: what to change, in the words of the
// dialect the file is written in. The driver's errors say what is wrong; this says what to do.

#include <string>
#include <vector>

#include "shadertool/Diagnostics.h"
#include "wallpaper/ShaderDialect.h"

namespace shadertool {

// Empty when no rule knows better than the errors themselves.
std::string hintFor(ShaderDialect dialect, const std::string& text, const std::vector<Diagnostic>& errors);

} // namespace shadertool
