/*
 * Decides whether a file's bytes can serve as shader text and words each refusal for the user.
 * readShaderText checks existence, kind and size before it loads anything, then passes the bytes
 * to textProblem, whose empty answer means acceptance. Only then is the caller's text filled.
 */
#include "wallpaper/ShaderText.h"

#include <cstdio>

#include "platform/FileUtils.h"

namespace {

// How far into a file its kind is judged.
constexpr std::size_t kSniffBytes = 4096;

bool looksUtf16(const std::string& bytes)
{
    if (bytes.size() >= 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF))
            return true;
    }
    // Without a mark: ASCII text in UTF-16 has a NUL in every other byte.
    const std::size_t n = bytes.size() < 64 ? bytes.size() : 64;
    if (n < 8)
        return false;
    std::size_t evenNuls = 0, oddNuls = 0;
    for (std::size_t i = 0; i < n; ++i)
        (i % 2 == 0 ? evenNuls : oddNuls) += bytes[i] == '\0' ? 1 : 0;
    // Either the even or the odd places must be about three quarters NUL: with n = 64, at least 24
    // of the 32.
    return evenNuls * 4 >= n * 3 / 2 || oddNuls * 4 >= n * 3 / 2;
}

// Valid UTF-8 up to end; a sequence cut off by end is given the benefit of the doubt.
bool validUtf8(const std::string& bytes, std::size_t end)
{
    for (std::size_t i = 0; i < end;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Length 0 marks a byte that cannot start a sequence, such as a stray continuation byte;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII.
        if (length == 0 || (length == 2 && c < 0xC2))
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            // The judged range may stop in the middle of a character, for instance at byte 4096,
            // which says nothing against the file.
            if (i + k >= end)
                return true;
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

std::string textProblem(const std::string& bytes)
{
    // Has to come before the NUL handling: big-endian ASCII starts with a NUL, and little-endian
    // ASCII would pass as a text of one character.
    if (looksUtf16(bytes))
        return "is UTF-16 text: save it as UTF-8";
    if (!bytes.empty() && bytes[0] == '\0')
        return "is not a text file: it starts with a NUL byte";
    std::size_t end = bytes.find('\0');
    // Without a NUL in reach, at most the first 4096 bytes are judged. An empty file gives end = 0
    // and is accepted.
    if (end == std::string::npos || end > kSniffBytes)
        end = bytes.size() < kSniffBytes ? bytes.size() : kSniffBytes;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7F)
            return "is not a text file: it holds binary bytes";
    }
    if (!validUtf8(bytes, end))
        return "is not UTF-8 text: save it as UTF-8";
    return std::string();
}

// KB are whole and rounded down, so 1536 bytes read "1 KB"; from 1048576 bytes on it is MB with
// one decimal.
std::string sizeText(unsigned long long bytes)
{
    char text[32];
    if (bytes >= 1024ull * 1024ull)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else if (bytes >= 1024ull)
        std::snprintf(text, sizeof text, "%llu KB", bytes / 1024ull);
    else
        std::snprintf(text, sizeof text, "%llu bytes", bytes);
    return text;
}

bool readShaderText(const std::string& path, std::string& text, std::string& error)
{
    // Cleared up front, so a refused file leaves text empty.
    text.clear();
    const cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const cocos2d::PathInfo info = files->getPathInfo(path);
    if (!info.exists) {
        error = "cannot read: there is no such file";
        return false;
    }
    if (info.directory) {
        error = "is a directory, not a shader file";
        return false;
    }
    // A file of exactly kMaxShaderBytes still passes.
    if (info.size > kMaxShaderBytes) {
        error = "is " + sizeText(info.size) + ": a shader file is at most " + sizeText(kMaxShaderBytes);
        return false;
    }
    std::string bytes;
    if (!files->readFileUpTo(path, kMaxShaderBytes, bytes)) {
        error = "cannot read it: no permission, or it is not a plain file";
        return false;
    }
    // On success this also wipes any message the caller's string held before.
    error = textProblem(bytes);
    if (!error.empty())
        return false;
    // The text ends at its first NUL, as the wallpaper's own files do.
    text.assign(bytes.c_str());
    return true;
}
