#pragma once

#include <string>
#include <vector>

namespace shadertool {

// Writes RGBA pixels read back from GL (bottom row first) as a PNG with the top row first.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgbaBottomUp);

} // namespace shadertool
