// Files a user names: shader texts that are no text, images that are too big or broken.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PngBytes.h"
#include "wallpaper/ImageFile.h"
#include "wallpaper/ShaderText.h"

namespace {

template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

struct TextCase {
    const char* name;
    std::string bytes;
    const char* problem;  // empty: it is text
};

class Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Text, IsShaderTextOrSaysWhyNot)
{
    const std::string problem = textProblem(GetParam().bytes);
    if (*GetParam().problem == '\0') {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Text,
    ::testing::Values(
        TextCase{"Plain", "void main() { gl_FragColor = vec4(1.0); }\n", ""},
        TextCase{"Utf8CommentsAndMark", "\xEF\xBB\xBF// Wolken \xE2\x98\x81\r\nvoid main() {}\n", ""},
        // The text ends at a NUL, as the wallpaper's own files do; what follows is not looked at.
        TextCase{"NulAfterText", bytes("void main() {}\n\0\x01\x02\xFF"), ""},
        TextCase{"Utf16WithMark", bytes("\xFF\xFEv\0o\0i\0d\0 \0m\0a\0i\0n\0"), "is UTF-16 text"},
        TextCase{"Utf16WithoutMark", bytes("v\0o\0i\0d\0 \0m\0a\0i\0n\0(\0)\0 \0{\0}\0\n\0"), "is UTF-16 text"},
        TextCase{"Png", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), "binary"},
        TextCase{"Elf", bytes("\x7f" "ELF\x02\x01\x01\0\0\0"), "binary"},
        TextCase{"NulFirst", bytes("\0void main() {}"), "starts with a NUL"},
        TextCase{"Latin1", "// Gr\xFC\xDF" "e\nvoid main() {}\n", "is not UTF-8"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// 3 x 2 pixels: top row red, green, blue; bottom row white, black, grey.
const unsigned char kPixels[] = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                 255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 255};

std::string png()
{
    return png_bytes::image(3, 2, std::vector<unsigned char>(kPixels, kPixels + sizeof kPixels));
}

TEST(Image, DecodesToRgbaBottomRowFirstWhenFlipped)
{
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decodeImage(png(), true, image, error)) << error;
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    ASSERT_EQ(image.rgba.size(), 24u);
    // GL's first row is the picture's bottom: with flip, the file's bottom row comes first.
    EXPECT_EQ(std::vector<unsigned char>(image.rgba.begin(), image.rgba.begin() + 12),
              std::vector<unsigned char>(kPixels + 12, kPixels + 24));
    ASSERT_TRUE(decodeImage(png(), false, image, error)) << error;
    EXPECT_EQ(std::vector<unsigned char>(image.rgba.begin(), image.rgba.begin() + 12),
              std::vector<unsigned char>(kPixels, kPixels + 12));
}

struct ImageCase {
    const char* name;
    std::string bytes;
    const char* says;
};

class BadImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(BadImage, IsRefusedWithOneLine)
{
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(decodeImage(GetParam().bytes, true, image, error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    EXPECT_TRUE(image.rgba.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadImage,
    ::testing::Values(ImageCase{"Empty", "", "is empty"}, ImageCase{"Text", "not an image at all", "not a PNG or JPEG"},
                      ImageCase{"Gif", "GIF89a\x01\0\x01\0\0\0\0;", "not a PNG or JPEG"},
                      // Refused from the header alone, before a byte is decoded.
                      ImageCase{"TooWide", png_bytes::header(20000, 16), "is 20000x16: an image is at most 8192 pixels a side"},
                      ImageCase{"TooManyPixels", png_bytes::header(5000, 5000), "16 million pixels"},
                      ImageCase{"Truncated", png().substr(0, png().size() - 20), "the file is damaged"}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

} // namespace
