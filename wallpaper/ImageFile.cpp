/*
 * Reads an image file and decodes it to RGBA rows in the order GL expects, refusing it with a
 * message at the first check that fails. The checks run from cheap to costly: the path and file
 * size, then the dimensions in the header, and only then the full decode. The messages leave out
 * the path, so a caller can put it in front.
 */
#include "wallpaper/ImageFile.h"

#include <cstring>
#include <limits>

#include "platform/FileUtils.h"
#include "wallpaper/ShaderText.h"

// PNG and JPEG only: the formats images come in, and the less of the decoder a crafted file can
// reach, the better. Static, so that a program with stb_image of its own links too.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// A PNG's size from its header. stb_image turns down a header whose pixels would not fit in
// memory without saying the size; this says it.
bool pngSize(const std::string& bytes, long long& width, long long& height)
{
    // The 24 bytes reach to the end of the height: signature, chunk length, chunk name, then two
    // four-byte numbers.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    // Big-endian, through unsigned char so that high bytes are not sign-extended: 00 00 02 00
    // gives 512.
    const auto word = [&](std::size_t at) {
        long long v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    width = word(16);
    height = word(20);
    return true;
}

} // namespace

bool decodeImage(const std::string& bytes, bool flip, DecodedImage& image, std::string& error)
{
    // Cleared first, so a failed decode leaves an empty picture and not the one from an earlier
    // call.
    image = DecodedImage();
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "is empty";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // The cast cannot overflow, since longer input was turned away above.
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    const std::string limits = "an image is at most " + std::to_string(kMaxImageSide) + " pixels a side and " +
                               std::to_string(kMaxImagePixels >> 20) + " million pixels";
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        long long w = 0, h = 0;
        // The sides are tested before the product. Each can be near 2^32 here, and their product
        // would overflow a long long; within 8192 it cannot.
        if (pngSize(bytes, w, h) && (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels))
            error = "is " + std::to_string(w) + "x" + std::to_string(h) + ": " + limits;
        else
            error = "is not a PNG or JPEG image the wallpaper can read";
        return false;
    }
    // Both limits count: 8192x2048 is exactly 16 << 20 pixels and passes, while 8192x8192 has
    // permitted sides but four times too many pixels.
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<long long>(width) * height > kMaxImagePixels) {
        error = "is " + std::to_string(width) + "x" + std::to_string(height) + ": " + limits;
        return false;
    }
    // The 4 asks for RGBA whatever the file holds; channels still receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) {
        error = std::string("cannot be decoded (") + stbi_failure_reason() + "): the file is damaged";
        return false;
    }
    image.width = width;
    image.height = height;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    image.rgba.resize(row * static_cast<std::size_t>(height));
    // stb_image's first row is the file's top row; GL's first row is the bottom of the picture.
    for (int y = 0; y < height; ++y) {
        // Flipped with a height of 3, output rows 0, 1 and 2 come from file rows 2, 1 and 0.
        const int from = flip ? height - 1 - y : y;
        std::memcpy(&image.rgba[row * static_cast<std::size_t>(y)], pixels + row * static_cast<std::size_t>(from), row);
    }
    // The buffer belongs to stb_image and is released once its rows are copied.
    stbi_image_free(pixels);
    return true;
}

// If a check here fails, image stays as the caller passed it; only decodeImage clears it.
bool loadImageFile(const std::string& path, bool flip, DecodedImage& image, std::string& error)
{
    const cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const cocos2d::PathInfo info = files->getPathInfo(path);
    if (!info.exists) {
        error = "cannot be read: there is no such file";
        return false;
    }
    if (info.directory) {
        error = "is a directory, not an image";
        return false;
    }
    if (info.size > kMaxImageFileBytes) {
        error = "is " + sizeText(info.size) + ": an image file is at most " + sizeText(kMaxImageFileBytes);
        return false;
    }
    std::string bytes;
    // The limit is passed to the read as well, because the file may have grown since its size was
    // looked up.
    if (!files->readFileUpTo(path, kMaxImageFileBytes, bytes)) {
        error = "cannot read it: no permission, or it is not a plain file";
        return false;
    }
    return decodeImage(bytes, flip, image, error);
}
