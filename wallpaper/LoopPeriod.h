#pragma once

#include <string>

// A wallpaper that loops seamlessly says so in its text with a comment line of its own,
//
//     // @period 18000
//
// the seconds after which its picture repeats. The node then hands the shader its clock modulo
// that period, so that iTime, a float, stays small and fine-grained however long the wallpaper
// runs. The line is a comment, so the text stays plain GLSL 1.10 for every driver.
struct LoopPeriod {
    bool declared = false;  // a "// @period" line was found (the first one counts)
    double seconds = 0.0;   // the period, when the line gives a finite number above zero; else 0
    int line = 0;           // 1-based line of the directive, 0 when there is none

    bool valid() const { return seconds > 0.0; }
};

LoopPeriod findLoopPeriod(const std::string& source);
