/*
 * Checks a wallpaper by building it and gathers what it finds in one WallpaperCheck.
 * checkWallpaper loads the plan, takes over its notes as warnings, and sends each pass through
 * checkPass, which builds the program, turns the result into diagnostics and, if it built, has
 * checkInputs compare the program's active uniforms with the inputs the wrapper knows. Diagnostics
 * stay in the order they were found, and printWallpaperCheck only reads them. Outcome and error
 * count are separate: a wallpaper can build and still fail on an error from checkInputs.
 */
#include "shadertool/WallpaperCheck.h"

#include "platform/FileUtils.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramGL.h"
#include "shadertool/Hints.h"
#include "wallpaper/InputBindings.h"
#include "wallpaper/PassRunner.h"
#include "wallpaper/ShaderBuildLogs.h"
#include "wallpaper/ShaderText.h"

namespace shadertool {

namespace {

Diagnostic make(const std::string& file, int line, int column, Severity severity, const std::string& message)
{
    Diagnostic d;
    d.file = file;
    d.line = line;
    d.column = column;
    d.severity = severity;
    d.message = message;
    return d;
}

// Components a declared GLSL type holds, arrays included; 0 for samplers and anything else.
int componentsOfType(unsigned int glType, int count)
{
    int per = 0;
    switch (glType) {
    case GL_FLOAT:
    case GL_INT:
    case GL_BOOL: per = 1; break;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: per = 2; break;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: per = 3; break;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
    case GL_FLOAT_MAT2: per = 4; break;
    case GL_FLOAT_MAT3: per = 9; break;
    case GL_FLOAT_MAT4: per = 16; break;
    // Returns before the count is used, so 0 tells checkInputs that the type has no components to
    // compare.
    default: return 0;
    }
    // A vec3 array of 4 holds 3 * 4 = 12.
    return per * count;
}

bool isSamplerType(unsigned int glType)
{
    return glType == GL_SAMPLER_2D || glType == GL_SAMPLER_CUBE || glType == GL_SAMPLER_3D;
}

// The size is added only above 1, so an array of one element is shown as its plain type.
std::string declaredType(const ActiveUniform& u)
{
    return glslTypeName(u.glType) + (u.count > 1 ? "[" + std::to_string(u.count) + "]" : "");
}

// The pointer goes into wrapped.inputs and holds only while that vector is unchanged; null means
// the dialect has no input of this name.
const ShaderInput* inputNamed(const WrappedShader& wrapped, const std::string& name)
{
    for (const ShaderInput& input : wrapped.inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

// Needs a pass that built, because it goes through the active uniforms: an input that is declared
// but not used by the linked program draws no message. single is set when the plan is no folder
// and only adds advice to one warning.
void checkInputs(const PlannedPass& pass, const PassCheck& checked, bool single, std::vector<Diagnostic>& out)
{
    const WrappedShader& wrapped = checked.wrapped;
    for (const ActiveUniform& u : checked.uniforms) {
        // Names starting with gl_ are the language's own, so the pass does not declare them.
        if (u.name.compare(0, 3, "gl_") == 0)
            continue;
        const Position at = findDeclaration(pass.text, u.name);
        const ShaderInput* input = inputNamed(wrapped, u.name);
        // Such a uniform does not stop the build, hence a warning; the steps below need the input
        // and are skipped.
        if (!input) {
            out.push_back(make(pass.path, at.line, at.column, Severity::Warning,
                               u.name + " is not one of " + dialectName(wrapped.dialect) +
                                   "'s inputs: nothing writes it, so it reads " +
                                   (isSamplerType(u.glType) ? "black" : "0")));
            continue;
        }
        // A channel is judged by its source, not its type. Only a Black source is reported, in one
        // of two ways: missing names what the channel should have been, and when that is empty no
        // image was given at all.
        if (input->value == InputValue::Channel) {
            const ChannelSource& channel = pass.channels[input->channel];
            if (channel.kind != ChannelSource::Kind::Black)
                continue;
            if (!channel.missing.empty()) {
                out.push_back(make(pass.path, at.line, at.column, Severity::Warning,
                                   u.name + " is the " + channel.missing +
                                       ", which the wallpaper cannot give: it reads black"));
            } else {
                const std::string n = std::to_string(input->channel);
                out.push_back(make(pass.path, at.line, at.column, Severity::Warning,
                                   "uses " + u.name + ", but no image is given for channel " + n + ": it reads black" +
                                       (single ? " (a wallpaper folder's wallpaper.toml gives channels their images; "
                                                 "nimbo-shader import makes one from a Shadertoy export)"
                                               : "")));
            }
            continue;
        }
        // The remaining samplers have no component count to compare.
        if (isSampler(input->value))
            continue;
        // Only counts are compared. A vec2 declared for an input of 3 components gives have 2 and
        // want 3, so it is warned that it gets the first components; a vec4 gives have 4 and is
        // warned that the rest reads 0.
        const int want = componentsOf(input->value);
        const int have = componentsOfType(u.glType, u.count);
        if (have == want || want == 0)
            continue;
        // A sampler or another type without components cannot take the value even in part, so this
        // is an error: ok() turns false although the program built.
        if (have == 0) {
            out.push_back(make(pass.path, at.line, at.column, Severity::Error,
                               u.name + " is declared " + declaredType(u) + " but the wallpaper gives it " +
                                   input->type + ": declare it " + input->type));
        } else {
            out.push_back(make(pass.path, at.line, at.column, Severity::Warning,
                               u.name + " is declared " + declaredType(u) + " but " + dialectName(wrapped.dialect) +
                                   " gives it as " + input->type +
                                   (have < want ? ": it gets only the first components" : ": the rest reads 0")));
        }
    }
}

// Adds exactly one entry to check.passes whether or not the build works; checkWallpaper relies on
// this when it reads the last entry straight afterwards.
void checkPass(const WallpaperPlan& plan, const PlannedPass& pass, WallpaperCheck& check)
{
    PassCheck checked;
    checked.file = pass.path;
    checked.id = pass.id;
    cocos2d::backend::Program* program =
        PassRunner::buildPassProgram(pass.text, wrapOptionsFor(plan, pass), checked.wrapped);
    const WrappedShader& wrapped = checked.wrapped;
    // The cast gives null for a null program as well, so no program, one of another kind and one
    // with handle 0 all count as not built.
    const auto* gl = dynamic_cast<const cocos2d::backend::ProgramGL*>(program);
    checked.built = gl && gl->getHandle() != 0;
    for (const Diagnostic& d : diagnosePassBuild(pass.path, pass.text, wrapped, plan.commonPath, checked.built))
        check.diagnostics.push_back(d);
    // Adjustments are reported only when the wrapper did not refuse the text.
    if (wrapped.refusal.empty())
        for (const std::string& adjustment : wrapped.adjustments)
            check.diagnostics.push_back(make(pass.path, 0, 0, Severity::Note, adjustment));
    if (checked.built) {
        // gl is not null here, since built implies it. Name, type and count are copied out because
        // the program is released below, while the pass entry lives on for printing.
        for (const auto& uniform : gl->getActiveUniforms())
            checked.uniforms.push_back({uniform.first, uniform.second.glType, uniform.second.count});
        checkInputs(pass, checked, !plan.folder, check.diagnostics);
    }
    cocos2d::safeRelease(program);
    // wrapped refers into checked, so neither may be used after this move.
    check.passes.push_back(std::move(checked));
}

std::string passList(const WallpaperPlan& plan)
{
    std::string list;
    for (std::size_t i = 0; i < plan.passes.size(); ++i)
        list += (i == 0 ? "" : ", ") + std::string(passName(plan.passes[i].id));
    return list;
}

} // namespace

int WallpaperCheck::count(Severity severity) const
{
    int n = 0;
    for (const Diagnostic& d : diagnostics)
        n += d.severity == severity ? 1 : 0;
    return n;
}

// Decides from the path and the bytes alone, without building anything. A file that cannot be read
// is treated like a missing one; a folder, a file over the size limit or one that is not text
// gives false.
bool isOurDialectFile(const std::string& path)
{
    const cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const cocos2d::PathInfo info = files->getPathInfo(path);
    if (!info.exists)
        return true;
    // A file of exactly kMaxShaderBytes still passes, which matches the limit given to the read
    // below.
    if (info.directory || info.size > kMaxShaderBytes)
        return false;
    std::string bytes;
    if (!files->readFileUpTo(path, kMaxShaderBytes, bytes))
        return true;
    if (!textProblem(bytes).empty())
        return false;
    // Going through c_str() ends the string at the first zero byte, so the dialect is judged by
    // the text before it.
    return recogniseDialect(std::string(bytes.c_str())) == ShaderDialect::Ours;
}

WallpaperCheck checkWallpaper(const std::string& path)
{
    WallpaperCheck check;
    check.path = path;
    PlanNote problem;
    if (!loadWallpaper(path, check.plan, problem)) {
        check.diagnostics.push_back(make(problem.path, problem.line, 0, Severity::Error, problem.message));
        // The named file or folder itself is no wallpaper: as for a missing file. Anything inside a
        // folder is a problem of the wallpaper.
        check.outcome = problem.path == path ? BuildReport::Outcome::FileError : BuildReport::Outcome::ShaderError;
        return check;
    }
    const WallpaperPlan& plan = check.plan;
    check.dialect = recogniseDialect(plan.imagePass().text);
    for (const PlanNote& note : plan.notes)
        check.diagnostics.push_back(make(note.path, note.line, 0, Severity::Warning, note.message));
    bool built = true;
    // checkPass runs before built is looked at, so a failed pass does not stop the later ones and
    // one run reports the errors of all of them.
    for (const PlannedPass& pass : plan.passes) {
        checkPass(plan, pass, check);
        built = built && check.passes.back().built;
    }
    check.outcome = built ? BuildReport::Outcome::Built : BuildReport::Outcome::ShaderError;
    check.period = findLoopPeriod(plan.imagePass().text);
    if (!built) {
        // The hint is sought with the errors of the whole check, not just those of one pass.
        std::vector<Diagnostic> errors;
        for (const Diagnostic& d : check.diagnostics)
            if (d.severity == Severity::Error)
                errors.push_back(d);
        for (const PassCheck& pass : check.passes) {
            if (pass.built)
                continue;
            // A PassCheck does not keep its source text, so the planned pass is found again by
            // path. The first hint that is not empty stays; later failed passes no longer ask for
            // one.
            for (const PlannedPass& planned : plan.passes)
                if (planned.path == pass.file && check.hint.empty())
                    check.hint = hintFor(pass.wrapped.dialect, planned.text, errors);
        }
    }
    return check;
}

void printWallpaperCheck(const WallpaperCheck& check, std::FILE* out)
{
    const char* const path = check.path.c_str();
    // With a file error there is no dialect to name, so only the diagnostics and the verdict are
    // printed.
    if (check.outcome != BuildReport::Outcome::FileError) {
        // A folder can fail to load before it has passes; the line then leaves out the list.
        if (check.plan.folder && check.plan.passes.empty())
            std::fprintf(out, "%s: dialect: Shadertoy, a wallpaper folder\n", path);
        else if (check.plan.folder)
            std::fprintf(out, "%s: dialect: Shadertoy, a wallpaper folder: %s%s\n", path, passList(check.plan).c_str(),
                         check.plan.hasCommon ? ", with Common" : "");
        else
            std::fprintf(out, "%s: dialect: %s (wrapped for GLSL 3.30 with its inputs)\n", path,
                         dialectName(check.dialect));
    }
    for (const Diagnostic& d : check.diagnostics)
        std::fprintf(out, "%s\n", formatDiagnostic(d).c_str());
    if (check.outcome == BuildReport::Outcome::Built) {
        for (const PassCheck& pass : check.passes) {
            std::string inputs;
            // Inputs are listed in the wrapper's order and only if active. Uniforms that are not
            // inputs do not appear here; checkInputs has already warned of them.
            for (const ShaderInput& input : pass.wrapped.inputs)
                for (const ActiveUniform& u : pass.uniforms)
                    if (u.name == input.name)
                        inputs += (inputs.empty() ? "" : ", ") + u.name + " (" + declaredType(u) + ")";
            std::fprintf(out, "%s: active inputs: %s\n", pass.file.c_str(), inputs.empty() ? "none" : inputs.c_str());
        }
        if (check.period.valid())
            std::fprintf(out, "%s: loop period %g s: the time runs from 0 to %g and starts again\n", path,
                         check.period.seconds, check.period.seconds);
        else
            std::fprintf(out, "%s: no loop period: the time is the plain clock\n", path);
    }
    const int errors = check.count(Severity::Error), warnings = check.count(Severity::Warning);
    std::string counts;
    if (errors > 0)
        counts += std::to_string(errors) + (errors == 1 ? " error" : " errors");
    if (warnings > 0)
        counts += (counts.empty() ? "" : ", ") + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    // The verdict comes from ok(), not from the outcome alone. One error and two warnings print as
    // "FAILED (1 error, 2 warnings)"; notes are not counted, so a check with nothing but notes
    // prints a plain "ok".
    std::fprintf(out, "%s: %s%s\n", path, check.ok() ? "ok" : "FAILED", counts.empty() ? "" : (" (" + counts + ")").c_str());
    if (!check.hint.empty())
        std::fprintf(out, "%s: hint: %s\n", path, check.hint.c_str());
    std::fflush(out);
}

} // namespace shadertool
