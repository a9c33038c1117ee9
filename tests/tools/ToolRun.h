#pragma once

// Running nimbo-shader as its users run it, for the tool's tests: a separate process, its output
// lines, its exit status and the pictures it writes.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// "egl": no DISPLAY at all, Mesa's surfaceless EGL. "glfw": a hidden GLFW window on the X server.
inline std::string backendEnv(const std::string& backend)
{
    return backend == "egl" ? "env -u DISPLAY NIMBO_SHADER_GL=egl " : "env NIMBO_SHADER_GL=glfw ";
}

inline ToolRun runTool(const std::string& args, const std::string& env = "")
{
    const std::string command = env + "MESA_SHADER_CACHE_DISABLE=true " NIMBO_SHADER_EXE " " + args + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline bool hasLine(const std::string& output, const std::string& pattern)
{
    const std::regex re(pattern);
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, re))
            return true;
    return false;
}

inline std::string quoteForRegex(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/nimbo-shader-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = std::string(templ) + "/";
    }

    void TearDown() override
    {
        const std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Written beside and renamed into place, as editors save, so a watcher
    // polling the file never reads it half written.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = dir + name;
        const std::string partial = path + ".partial";
        FILE* f = std::fopen(partial.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            EXPECT_EQ(std::rename(partial.c_str(), path.c_str()), 0) << path;
        }
        return path;
    }

    std::string dir;
};

inline bool lacksDisplay(const std::string& backend)
{
    return backend == "glfw" && !std::getenv("DISPLAY");
}
#define SKIP_WITHOUT_DISPLAY(backend) \
    if (lacksDisplay(backend))        \
    GTEST_SKIP() << "no DISPLAY for the hidden-window case: run under xvfb-run -a"

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // x, y in picture rows: y = 0 is the top, as a PNG stores it.
    std::array<double, 3> at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i] / 255.0, rgba[i + 1] / 255.0, rgba[i + 2] / 255.0};
    }
    int alpha(int x, int y) const
    {
        return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3];
    }
};

// The PNG at path, RGBA; empty when there is none.
Picture load(const std::string& path);

inline void expectColour(const Picture& p, int x, int y, std::array<double, 3> want, const char* what)
{
    const std::array<double, 3> got = p.at(x, y);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], 2.5 / 255.0) << what << " channel " << c;
}
