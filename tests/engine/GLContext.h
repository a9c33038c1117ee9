#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include <GLFW/glfw3.h>

#include "renderer/backend/GL.h"

// A hidden 64 x 64 window with a current compatibility context and the engine's GL functions
// loaded: the shaders are GLSL 1.10 and draw without a vertex array object. Read pixels from the
// back buffer before any swap; the front buffer of a hidden window reads black.
class GLContextTest : public ::testing::Test {
protected:
    static constexpr int viewSize = 64;

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
        // Results must not depend on what an earlier run left in Mesa's cache.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        window = glfwCreateWindow(viewSize, viewSize, "gl test", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
        ASSERT_TRUE(cocos2d::gl::loadFunctions(glfwGetProcAddress));
    }

    // GLFW stays initialised until the process ends: glfwTerminate unloads the GL driver, whose
    // allocations LeakSanitizer would then report as leaks of ours.
    void TearDown() override
    {
        if (window)
            glfwDestroyWindow(window);
    }

    std::array<unsigned char, 4> readPixel(int x, int y) const
    {
        std::array<unsigned char, 4> rgba{};
        cocos2d::gl::Finish();
        cocos2d::gl::ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    GLFWwindow* window = nullptr;
};
