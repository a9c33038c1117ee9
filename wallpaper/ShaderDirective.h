#pragma once

#include <string>

// A line of a wallpaper's text that tells the wallpaper something about the file, as a comment
// of its own so that the text stays plain GLSL for every driver:
//
//     // @period 18000
//     // @lowest-scale 0.5
//
// The first line whose comment starts with the name counts.
struct ShaderDirective {
    bool declared = false;
    int line = 0;       // 1-based; 0 when there is none
    double number = 0;  // the rest of the line as one finite number, 0 when it is not one
    bool numeric = false;
};

// name with its @: "@period".
ShaderDirective findDirective(const std::string& source, const char* name);
