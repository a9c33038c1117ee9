#pragma once

// The floor the engine is measured against: a GLFW window set up as the view sets up its own
// (same size, attributes and swap interval), one program and the six-vertex quad, and nothing else.

#include <string>

struct GLFWwindow;

namespace bench {

class BareGL {
public:
    // Opens the window and makes its context current; false when no window or GL can be had.
    bool open(int width, int height);
    void close();
    GLFWwindow* window() const { return _window; }

    // Compiles and links the built-in vertex text with fragmentSource; 0 on failure. The MVP
    // uniform is set to identity once, as the quad is given in clip space.
    unsigned int buildProgram(const std::string& fragmentSource);
    void deleteProgram(unsigned int program);

    // The full-view quad as two triangles, uploaded once.
    void createQuad();
    void drawQuad(unsigned int program);
    void clear();
    void swap();

private:
    GLFWwindow* _window = nullptr;
    unsigned int _quad = 0;
};

// The whole file as a string; empty when it cannot be read.
std::string readFile(const std::string& path);

} // namespace bench
