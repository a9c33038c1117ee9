#pragma once

// Reading a file that a user names as a wallpaper: it can be anything, so it is looked at before
// it is read (a directory, 50 MB) and after (UTF-16, binary), and every refusal is one line that
// says what to do.

#include <cstddef>
#include <string>

constexpr std::size_t kMaxShaderBytes = 1u << 20;

// Why bytes are no shader text, or empty when they are one: UTF-16 (with or without its byte-order
// mark), or binary (a control byte or a byte that is no UTF-8 before the first NUL, or a NUL first).
// A NUL after some text is allowed: the text ends there, as it does for the wallpaper.
std::string textProblem(const std::string& bytes);

// The file's text up to its first NUL; false with error set ("is a directory, not a shader file",
// "is 50.0 MB: a shader file is at most 1 MB", "is UTF-16 text: save it as UTF-8", ...).
bool readShaderText(const std::string& path, std::string& text, std::string& error);

// "1.0 MB", "12 KB", "300 bytes".
std::string sizeText(unsigned long long bytes);
