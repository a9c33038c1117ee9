#include "shadertool/Png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace shadertool {

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (width < 1 || height < 1 || rgba.size() < stride * static_cast<std::size_t>(height))
        return false;
    // GL's first row is the bottom one; a PNG's is the top one.
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), static_cast<int>(stride)) != 0;
}

} // namespace shadertool
