#include "WallpaperBuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "2d/Scene.h"
#include "platform/FileUtils.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"
#include "wallpaper/ShaderBuildLogs.h"
#include "wallpaper/ShaderDiagnostics.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperFile.h"

namespace {

// A driver's message is cut here: it may quote a token of a file that is not text at all.
constexpr std::size_t kMessageLimit = 200;
constexpr long long kReadLimit = 4ll << 30;  // what the engine reads, as on Windows

// One line of plain text: control characters, from a path or a driver, become '?'; the
// driver's words also lose every byte outside ASCII, which random bytes would bring.
std::string oneLine(std::string text, bool asciiOnly)
{
    for (char& c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || (asciiOnly && byte >= 0x80))
            c = '?';
    }
    if (asciiOnly && text.size() > kMessageLimit)
        text = text.substr(0, kMessageLimit) + "...";
    return text;
}

std::string report(const std::string& path, int line, int column, const std::string& message)
{
    Diagnostic d;
    d.file = oneLine(path, false);
    d.line = line;
    d.column = column;
    d.message = oneLine(message, true);
    return formatDiagnostic(d);
}

// Why path cannot be read as a shader file; empty when it can.
std::string fileProblem(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return report(path, 0, 0, std::string("cannot read: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return report(path, 0, 0, "is a directory, not a shader file");
    if (S_ISFIFO(info.st_mode))
        return report(path, 0, 0, "is a named pipe, not a shader file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return report(path, 0, 0, "is a device, not a shader file");
    if (!S_ISREG(info.st_mode))
        return report(path, 0, 0, "is not a regular file, so not a shader file");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return report(path, 0, 0, std::string("cannot read: ") + std::strerror(errno));
    close(fd);
    if (info.st_size == 0)
        return report(path, 0, 0, "is empty");
    if (info.st_size >= kReadLimit)
        return report(path, 0, 0, "is 4 GiB or larger, more than a shader file is read");
    return std::string();
}

const cocos2d::backend::ProgramGL* programOf(cocos2d::Scene* scene)
{
    for (cocos2d::Node* child : scene->getChildren()) {
        auto* node = dynamic_cast<ShaderNode*>(child);
        cocos2d::backend::ProgramState* state = node ? node->getProgramState() : nullptr;
        if (state)
            return dynamic_cast<const cocos2d::backend::ProgramGL*>(state->getProgram());
    }
    return nullptr;
}

std::string buildProblem(const std::string& path, const cocos2d::backend::Program& program)
{
    const BuildLogs logs = readBuildLogs(program.getVertexShader(), program.getFragmentShader());
    // A failed link has had the engine write its one line to standard output, without a line
    // feed; it is ended here, so that whatever comes next starts a line of its own.
    if (logs.vertexCompiled && logs.fragmentCompiled) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    for (const Diagnostic& d : diagnoseBuild(path, program.getFragmentShader(), logs, false)) {
        if (d.severity == Severity::Error)
            return report(d.file, d.line, d.column, d.message);
    }
    return report(path, 0, 0, "does not build");
}

} // namespace

cocos2d::Scene* buildWallpaperScene(int32_t wallpaper, std::string& problem)
{
    problem.clear();
    const char* relative = wallpaperShaderPath(wallpaper);
    if (!relative) {
        problem = "no such wallpaper";
        return nullptr;
    }
    // The engine's own lookup, resource root then name, as fullPathForFilename puts it together.
    const std::string path = cocos2d::FileUtils::getInstance()->getDefaultResourceRootPath() + relative;
    problem = fileProblem(path);
    if (!problem.empty())
        return nullptr;
    cocos2d::Scene* scene = createWallpaperScene(wallpaper);
    const cocos2d::backend::ProgramGL* program = scene ? programOf(scene) : nullptr;
    if (!program) {
        problem = "out of memory for the wallpaper's scene";
        return nullptr;
    }
    if (program->getHandle() == 0) {
        problem = buildProblem(path, *program);
        return nullptr;  // the scene goes with the autorelease pool
    }
    return scene;
}

cocos2d::Scene* buildFileWallpaperScene(const std::string& path, std::string& problem)
{
    problem.clear();
    const int linkFailures = cocos2d::backend::ProgramGL::linkFailureCount();
    Diagnostic why;
    cocos2d::Scene* scene = createFileWallpaperScene(path, why);
    // The engine's line of a failed link has no line feed: end it before anyone writes more.
    if (cocos2d::backend::ProgramGL::linkFailureCount() != linkFailures) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (!scene)
        problem = report(why.file, why.line, why.column, why.message);
    return scene;
}
