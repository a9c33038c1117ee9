#pragma once

// The images a wallpaper folder gives its channels: PNG or JPEG, decoded by stb_image into RGBA,
// after their size has been read from the header and found within the limits, so that a huge or
// corrupt file is one refusal and never a long decode or a crash.

#include <string>
#include <vector>

constexpr std::size_t kMaxImageFileBytes = 32u << 20;
constexpr int kMaxImageSide = 8192;
constexpr long long kMaxImagePixels = 16ll << 20;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // width x height x 4 bytes, bottom row first
};

// flip: the file's top row goes to the top of the picture (the bottom row comes first), as a
// picture is seen; without it, the file's first row is the picture's bottom row.
bool decodeImage(const std::string& bytes, bool flip, DecodedImage& image, std::string& error);
bool loadImageFile(const std::string& path, bool flip, DecodedImage& image, std::string& error);
