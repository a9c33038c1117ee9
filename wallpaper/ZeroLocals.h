#pragma once

// WebGL zeroes every variable declared without a value; desktop GLSL leaves it undefined, and a
// shader that adds to an unset local draws noise or black there. This finds such declarations in
// a WebGL text and says what to insert so that the desktop driver zeroes them too:
//
//     vec3 col;                 ->  vec3 col = vec3(0.0);
//     float a, b = 1.0, c;      ->  float a = 0.0, b = 1.0, c = 0.0;
//     void f(out vec4 o) {      ->  void f(out vec4 o) { o = vec4(0.0);
//
// Only scalars, vectors and matrices: arrays and structs are left as written. Nothing is inserted
// inside a struct, a uniform or a constant, and a text whose braces do not balance (a function
// head split across #if branches) is left alone entirely, so the rewrite never breaks a text that
// compiles. Insertions add no line, so every line keeps its number.

#include <cstddef>
#include <string>
#include <vector>

#include "wallpaper/GlslTokens.h"

struct TextInsertion {
    std::size_t offset = 0;  // where text goes in the original
    std::string text;
    int line = 0;    // of offset, 1-based
    int column = 0;  // of offset, 1-based
};

// Sorted by offset.
std::vector<TextInsertion> findZeroingInsertions(const std::string& source, const std::vector<GlslToken>& tokens);

std::string applyInsertions(const std::string& source, const std::vector<TextInsertion>& insertions);

// The zero of a GLSL type, "vec3(0.0)" for vec3; empty for any type it does not know.
std::string zeroValueOf(const std::string& type);
