/*
 * Decodes an image file into four-channel rows with stb_image, compiled in here; a failed decode
 * leaves the pixel vector empty.
 */
#include "ToolRun.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

Picture load(const std::string& path)
{
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    if (data) {
        p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
        stbi_image_free(data);
    }
    return p;
}


