/*
 * Shows one shader file live in a window and rebuilds it when a poll finds different text.
 * runWatch reads the file, opens the window, makes the first build, then loops: wait for the
 * frame's turn, draw, print the status of the last build, poll the file. The build lambda, the
 * after-draw callback and the loop share a few locals: a build sets pendingStatus and snapshotDue,
 * the next drawn frame writes the snapshot, and only then is the status printed. A script that
 * sees the status line knows the snapshot attempt is over.
 */
#include "shadertool/Watch.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/Director.h"
#include "platform/FrameGrid.h"
#include "platform/FramePacing.h"
#include "platform/GLViewImpl.h"
#include "renderer/backend/GL.h"
#include "shadertool/Png.h"
#include "shadertool/ShaderBuild.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"

namespace shadertool {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(250);

// The file's bytes, or false when it cannot be read right now (an editor may be replacing it).
bool readContent(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    content = bytes.str();
    return true;
}

void say(const char* line)
{
    std::printf("%s\n", line);
    // A pipe makes stdout fully buffered; without the flush a waiting script would not see the
    // line until much later.
    std::fflush(stdout);
}

} // namespace

int runWatch(const WatchOptions& options)
{
    // Read before the first build, so a save that lands between the two differs from seen and is
    // picked up by the first poll.
    std::string seen;
    if (!readContent(options.file, seen)) {
        // If this build gets past opening the file, because it has just come back, the plain
        // message below still accounts for exit code 2.
        BuildReport missing = buildShaderFile(options.file);  // names the reason
        printReport(missing, stdout);
        if (missing.outcome != BuildReport::Outcome::FileError)
            std::fprintf(stdout, "%s: error: cannot read\n", options.file.c_str());
        return 2;
    }

    const std::string title = "nimbo-shader watch: " + options.file;
    cocos2d::GLViewImpl* view = cocos2d::GLViewImpl::createWithRect(
        title, cocos2d::Rect{0.0f, 0.0f, static_cast<float>(options.width), static_cast<float>(options.height)}, true);
    if (!view || !cocos2d::gl::hasToolFunctions()) {
        std::fprintf(stderr, "nimbo-shader: cannot open a preview window with OpenGL (no display?)\n");
        return 2;
    }
    // Kept to the end of the process: the view's destruction calls glfwTerminate, which unloads
    // the driver, whose one-time allocations would then look leaked.
    view->retain();

    // The first build is not counted: exitAfterRebuilds = 0 stops after its status line, 1 after
    // that of the first rebuild.
    int rebuilds = 0;
    bool lastGood = false;
    {
        Stage stage(view);
        cocos2d::Director* director = stage.director();
        NodeRef shown;  // the last good node, on screen

        std::string pendingStatus;
        bool snapshotDue = false;
        stage.setAfterDraw([&] {
            if (!snapshotDue)
                return;
            snapshotDue = false;
            const cocos2d::Size frame = view->getFrameSize();
            const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
            // Four bytes a pixel keep each row a multiple of 4, so OpenGL's default pack alignment
            // adds no padding: 960 x 640 needs 2457600 bytes.
            std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            cocos2d::gl::Finish();
            cocos2d::gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            if (!writePng(options.snapshot, w, h, rgba))
                std::fprintf(stderr, "nimbo-shader: cannot write %s\n", options.snapshot.c_str());
        });

        auto build = [&](bool first) {
            BuildReport report = buildShaderFile(options.file);
            printReport(report, stdout);
            if (report.outcome == BuildReport::Outcome::Built) {
                ShaderNode* node = report.node.get();
                // The new program carries on from the old one's clock, as if it had always run.
                if (shown.get())
                    Stage::advance(node, static_cast<double>(shown.get()->getElapsed()));
                // The stage switches to the new node before the move below replaces the reference
                // to the old one.
                stage.show(node);
                shown = std::move(report.node);
                lastGood = true;
                pendingStatus = first ? "built ok" : "rebuilt ok";
                glfwSetWindowTitle(view->getWindow(), title.c_str());
            } else {
                lastGood = false;
                pendingStatus = first ? "build failed"
                                : shown.get() ? "rebuild failed, keeping last good program"
                                              : "rebuild failed, nothing good to keep";
                glfwSetWindowTitle(view->getWindow(), (title + " (broken: see the terminal)").c_str());
            }
            // The status line follows the first frame drawn after the build (and its snapshot).
            snapshotDue = !options.snapshot.empty();
        };

        build(true);
        auto nextPoll = std::chrono::steady_clock::now() + kPollInterval;
        // Under some X servers the swap interval does nothing: frames are paced by the clock, on
        // the wallpaper's own grid.
        cocos2d::FrameGrid frames(std::chrono::duration_cast<cocos2d::FrameGrid::Clock::duration>(
            std::chrono::duration<double>(Stage::kAnimationInterval)));
        bool missingSaid = false;
        for (long drawn = 0; options.maxFrames < 0 || drawn < options.maxFrames; ++drawn) {
            if (view->windowShouldClose())
                break;
            if (!frames.due(cocos2d::FrameGrid::Clock::now()))
                cocos2d::platform::sleepUntil(frames.next());
            frames.drawn(cocos2d::FrameGrid::Clock::now());
            director->mainLoop();
            if (!pendingStatus.empty()) {
                say(pendingStatus.c_str());
                pendingStatus.clear();
                // Checked only once a status is printed, so the last rebuild still gets its frame,
                // snapshot and line before the loop ends.
                if (options.exitAfterRebuilds >= 0 && rebuilds >= options.exitAfterRebuilds)
                    break;
            }

            const auto now = std::chrono::steady_clock::now();
            if (now >= nextPoll) {
                // Counted from now, not from the missed deadline: after a long stall there is one
                // poll, not a burst.
                nextPoll = now + kPollInterval;
                std::string content;
                if (!readContent(options.file, content)) {
                    if (!missingSaid)
                        std::printf("%s: note: cannot read the file; waiting for it to come back\n", options.file.c_str());
                    std::fflush(stdout);
                    missingSaid = true;
                } else if (content != seen) {
                    missingSaid = false;
                    // Stored whatever the build's outcome, so a broken text is built once and not
                    // again at every poll.
                    seen = content;
                    ++rebuilds;
                    build(false);
                }
            }

        }
        // The callback refers to locals declared after stage, which are destroyed before it, so it
        // is removed while they still exist.
        stage.setAfterDraw(nullptr);
    }
    // Judges the latest build, not the picture: a broken save gives 1 even while an older good
    // program is on screen.
    return lastGood ? 0 : 1;
}

} // namespace shadertool
