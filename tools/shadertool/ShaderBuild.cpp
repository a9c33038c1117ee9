/*
 * Checks one shader file from disk to driver and turns the result into printed lines and an exit
 * status. buildShaderFile tests the file, builds a node from it, reads its annotations, gathers
 * the driver's logs and, if the program linked, checks its inputs, adding diagnostics to one
 * BuildReport on the way. printReport and exitCodeFor work from finished reports alone. The report
 * holds a reference to the node of a shader that built, so the node lives at least as long as the
 * report does.
 */
#include "shadertool/ShaderBuild.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/FileUtils.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"
#include "shadertool/Hints.h"
#include "wallpaper/ShaderBuildLogs.h"
#include "wallpaper/ShaderNode.h"

namespace shadertool {

namespace {

// %g drops trailing zeros: 0.5 gives "0.5" and 1 gives "1", where std::to_string would give
// "0.500000".
std::string formatScale(float scale)
{
    char text[16];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(scale));
    return text;
}

} // namespace

// Takes a reference of its own, so the node outlives an autorelease pool that lets go of it. Null
// is allowed and holds nothing.
NodeRef::NodeRef(ShaderNode* node) : _node(node)
{
    if (_node)
        _node->retain();
}

NodeRef& NodeRef::operator=(NodeRef&& other) noexcept
{
    // Without this test, moving a NodeRef to itself would release the node and leave the holder
    // empty.
    if (this != &other) {
        reset();
        _node = other._node;
        other._node = nullptr;
    }
    return *this;
}

NodeRef::~NodeRef()
{
    reset();
}

// Clears the pointer after the release, so a second call, such as the destructor's, releases
// nothing.
void NodeRef::reset()
{
    if (_node) {
        _node->release();
        _node = nullptr;
    }
}

int BuildReport::count(Severity severity) const
{
    int n = 0;
    for (const Diagnostic& d : diagnostics)
        n += d.severity == severity ? 1 : 0;
    return n;
}

namespace {

// Sets no line or column, as the message is about the whole file.
Diagnostic fileError(const std::string& file, const std::string& message)
{
    Diagnostic d;
    d.file = file;
    d.severity = Severity::Error;
    d.message = message;
    return d;
}

// 1-based line of a byte offset.
int lineAt(const std::string& text, std::size_t offset)
{
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        line += text[i] == '\n' ? 1 : 0;
    return line;
}

} // namespace

// The report starts as FileError, so the early returns only add their message. The outcome changes
// once the driver has had the text.
BuildReport buildShaderFile(const std::string& path)
{
    BuildReport report;
    report.file = path;

    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        // ENOENT stands in when errno is 0, as it can be for an empty path, which does not reach
        // stat.
        report.diagnostics.push_back(fileError(path, std::string("cannot read: ") + std::strerror(errno ? errno : ENOENT)));
        return report;
    }
    if (S_ISDIR(info.st_mode)) {
        report.diagnostics.push_back(fileError(path, "is a directory, not a shader file"));
        return report;
    }
    // Opening a named pipe would wait for a writer.
    if (!S_ISREG(info.st_mode)) {
        report.diagnostics.push_back(fileError(path, "is not a regular file, so not a shader file"));
        return report;
    }
    // stat also succeeds on a file one may not read. Opening it finds that out and gives the
    // reason in errno.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        report.diagnostics.push_back(fileError(path, std::string("cannot read: ") + std::strerror(errno)));
        return report;
    }

    // Names as given, not under the resource root: with an empty root the engine's lookup takes
    // the path itself.
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // Sets the root for the whole process, and it is not put back afterwards.
    files->setDefaultResourceRootPath("");
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        report.diagnostics.push_back(fileError(path, "the wallpaper's file lookup does not find this path"));
        return report;
    }
    // The bytes of the file, kept to compare with the text the driver gets.
    const std::string raw = files->getStringFromFile(fullPath);

    ShaderNode* node = ShaderNode::fromShaderFiles("", path);
    // Each step passes a null on, so the one test of program covers a missing node, a missing
    // state and a program of another kind.
    cocos2d::backend::ProgramState* state = node ? node->getProgramState() : nullptr;
    auto* program = state ? dynamic_cast<cocos2d::backend::ProgramGL*>(state->getProgram()) : nullptr;
    if (!program) {
        report.diagnostics.push_back(fileError(path, "out of memory building the node"));
        return report;
    }
    // From here on diagnostics refer to this text, not to raw, which can be longer.
    report.text = program->getFragmentShader();
    report.period = findLoopPeriod(report.text);
    // A faulty line is only a warning: the shader can still build and the report still be ok.
    if (report.period.declared && !report.period.valid()) {
        Diagnostic d{path, report.period.line, 0, Severity::Warning,
                     "@period wants one number of seconds above zero: without it iTime is the plain clock"};
        report.diagnostics.push_back(d);
    }
    report.lowest = findLowestScale(report.text);
    if (report.lowest.declared && !report.lowest.valid) {
        Diagnostic d{path, report.lowest.line, 0, Severity::Warning,
                     "@lowest-scale wants one number above 0 and at most 1: without it the wallpaper goes no lower than " +
                         formatScale(LowestScale::kDefaultLowestScale)};
        report.diagnostics.push_back(d);
    }
    // A handle of 0 means that compiling or linking failed.
    const bool built = program->getHandle() != 0;

    // Looks at raw, where the three bytes are the first ones of the file. A note changes neither
    // the verdict nor the counts printed.
    if (raw.size() >= 3 && std::memcmp(raw.data(), "\xEF\xBB\xBF", 3) == 0) {
        Diagnostic d{path, 1, 1, Severity::Note,
                     "the file starts with a UTF-8 byte-order mark, which the driver gets as text: save it without one"};
        report.diagnostics.push_back(d);
    }
    // The text stops at the first NUL, so its size is that byte's offset in raw: with a NUL at
    // offset 40 the text has 40 bytes, and lineAt counts the line feeds in front of it.
    if (report.text.size() < raw.size()) {
        Diagnostic d{path, lineAt(raw, report.text.size()), 0, Severity::Warning,
                     "the text ends at a NUL byte here: the driver gets nothing after it"};
        report.diagnostics.push_back(d);
    }

    const BuildLogs logs = readBuildLogs(program->getVertexShader(), report.text);
    for (const Diagnostic& d : diagnoseBuild(path, report.text, logs, built))
        report.diagnostics.push_back(d);
    // The engine's one message has no line feed of its own; end it so that ours start a line.
    if (logs.vertexCompiled && logs.fragmentCompiled && !built) {
        // Both shaders compiled and there is still no program, so linking failed. This goes to
        // stdout, whichever stream printReport is given later.
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    if (!built) {
        report.outcome = BuildReport::Outcome::ShaderError;
        // The hint is chosen from errors alone; warnings and notes, such as the byte-order mark,
        // are left out.
        std::vector<Diagnostic> errors;
        for (const Diagnostic& d : report.diagnostics)
            if (d.severity == Severity::Error)
                errors.push_back(d);
        report.hint = hintFor(ShaderDialect::Ours, report.text, errors);
        // report.node stays empty here, so callers must test ok() or the pointer before they draw.
        return report;
    }

    report.outcome = BuildReport::Outcome::Built;
    // Active uniforms are those the driver kept. An input that is declared but has no effect may
    // be absent, and then checkInputs does not see it in this list.
    for (const auto& uniform : program->getActiveUniforms())
        report.uniforms.push_back({uniform.first, uniform.second.glType, uniform.second.count});
    for (const Diagnostic& d : checkInputs(path, report.text, report.uniforms)) {
        // Once set it stays set. The outcome remains Built, yet ok() turns false and the exit
        // status becomes 1.
        report.inputError = report.inputError || d.severity == Severity::Error;
        report.diagnostics.push_back(d);
    }
    report.node = NodeRef(node);
    return report;
}

// A file error prints only its diagnostics, with no verdict line. The rest end with ok or FAILED,
// and a hint if there is one.
void printReport(const BuildReport& report, std::FILE* out)
{
    if (report.outcome != BuildReport::Outcome::FileError)
        std::fprintf(out, "%s: dialect: ours (the text as it is, GLSL 1.10, with the built-in vertex program)\n",
                     report.file.c_str());
    for (const Diagnostic& d : report.diagnostics)
        std::fprintf(out, "%s\n", formatDiagnostic(d).c_str());
    if (report.outcome == BuildReport::Outcome::FileError) {
        std::fflush(out);
        return;
    }
    if (report.outcome == BuildReport::Outcome::Built) {
        std::string inputs;
        for (const std::string& input : activeInputs(report.uniforms))
            inputs += (inputs.empty() ? "" : ", ") + input;
        std::fprintf(out, "%s: active inputs: %s\n", report.file.c_str(), inputs.empty() ? "none" : inputs.c_str());
        if (report.period.valid())
            std::fprintf(out, "%s: loop period %g s: iTime runs from 0 to %g and starts again\n", report.file.c_str(),
                         report.period.seconds, report.period.seconds);
        else
            std::fprintf(out, "%s: no loop period: iTime is the plain clock\n", report.file.c_str());
        std::fprintf(out, "%s: lowest render scale %s%s\n", report.file.c_str(), formatScale(report.lowest.scale).c_str(),
                     report.lowest.valid ? "" : " (no @lowest-scale line: the default)");
    }
    // Two errors and one warning give " (2 errors, 1 warning)"; with neither, the brackets go too.
    const int errors = report.count(Severity::Error), warnings = report.count(Severity::Warning);
    std::string counts;
    if (errors > 0)
        counts += std::to_string(errors) + (errors == 1 ? " error" : " errors");
    if (warnings > 0)
        counts += (counts.empty() ? "" : ", ") + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    // The verdict comes from ok(), so a shader with warnings alone is still ok. The joined string
    // is a temporary that lives until fprintf returns.
    std::fprintf(out, "%s: %s%s\n", report.file.c_str(), report.ok() ? "ok" : "FAILED",
                 counts.empty() ? "" : (" (" + counts + ")").c_str());
    if (!report.hint.empty())
        std::fprintf(out, "%s: hint: %s\n", report.file.c_str(), report.hint.c_str());
    std::fflush(out);
}

// The worst report decides: a file error returns 2 at once, even after shader errors have set 1.
// An empty list gives 0.
int exitCodeFor(const std::vector<const BuildReport*>& reports)
{
    int code = 0;
    for (const BuildReport* report : reports) {
        if (report->outcome == BuildReport::Outcome::FileError)
            return 2;
        if (!report->ok())
            code = 1;
    }
    return code;
}

} // namespace shadertool
