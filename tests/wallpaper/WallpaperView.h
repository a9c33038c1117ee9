#pragma once

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "renderer/backend/GL.h"
#include "wallpaper/Stage.h"

// The program's own view and stage, under the test's X server: a 960 x 640 undecorated "Wallpaper"
// window at the wallpaper's design resolution. Each GL test runs in a process of its own.
class WallpaperViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        view = cocos2d::GLViewImpl::create("Wallpaper", false);
        ASSERT_NE(view, nullptr);
        // Kept to the end of the process: the view's destruction would call glfwTerminate, which
        // unloads Mesa, whose remaining blocks LeakSanitizer would then report as our leaks.
        view->retain();
        stage = std::make_unique<Stage>(view);
        director = stage->director();
        stage->setAfterDraw([this] { captureBackBuffer(); });
    }

    // The stage ends the Director.
    void TearDown() override { stage.reset(); }

    // One Director frame with the real frame delta (Stage::frame would zero it); the picture it
    // drew lands in `pixels` (RGBA, bottom row first).
    void frame() { director->mainLoop(); }

    // Resizes the window and waits for the view to take the new frame size.
    void resizeTo(int width, int height)
    {
        glfwSetWindowSize(view->getWindow(), width, height);
        for (int i = 0; i < 200 && view->getFrameSize() != cocos2d::Size(float(width), float(height)); ++i) {
            glfwWaitEventsTimeout(0.01);
        }
        ASSERT_EQ(view->getFrameSize(), cocos2d::Size(float(width), float(height)));
    }

    std::array<unsigned char, 4> pixel(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(captured[0]) + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    // Distinct colours in a coarse grid of samples: a varied picture has many.
    int distinctColours() const
    {
        std::vector<unsigned int> seen;
        for (int gy = 0; gy < 16; ++gy) {
            for (int gx = 0; gx < 16; ++gx) {
                auto p = pixel(captured[0] * (2 * gx + 1) / 32, captured[1] * (2 * gy + 1) / 32);
                const unsigned int key = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
                if (std::find(seen.begin(), seen.end(), key) == seen.end())
                    seen.push_back(key);
            }
        }
        return static_cast<int>(seen.size());
    }

    // Writes a shader file under a temporary resource root and returns its relative name.
    std::string writeShader(const std::string& name, const std::string& text)
    {
        if (root.empty()) {
            char templ[] = "/tmp/nimbo-gl-XXXXXX";
            root = std::string(mkdtemp(templ)) + "/";
            std::string shaders = root + "Shaders";
            mkdir(shaders.c_str(), 0755);
            cocos2d::FileUtils::getInstance()->setDefaultResourceRootPath(root);
        }
        FILE* f = std::fopen((root + "Shaders/" + name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return "Shaders/" + name;
    }

    cocos2d::GLViewImpl* view = nullptr;
    std::unique_ptr<Stage> stage;
    cocos2d::Director* director = nullptr;
    std::vector<unsigned char> pixels;
    int captured[2] = {0, 0};
    std::string root;

private:
    void captureBackBuffer()
    {
        const cocos2d::Size frame = view->getFrameSize();
        captured[0] = static_cast<int>(frame.width);
        captured[1] = static_cast<int>(frame.height);
        pixels.resize(static_cast<size_t>(captured[0]) * static_cast<size_t>(captured[1]) * 4);
        cocos2d::gl::Finish();
        cocos2d::gl::ReadPixels(0, 0, captured[0], captured[1], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
};
