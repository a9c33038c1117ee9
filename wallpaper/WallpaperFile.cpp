/*
 * Turns a path into a scene holding one node, or into one Diagnostic saying why not. The path is
 * first loaded as a plan; a single file in our own dialect then becomes a ShaderNode made from its
 * text, and anything else a PassNode made from the whole plan. The other entry point builds
 * nothing and only names the kind of wallpaper in a word.
 */
#include "wallpaper/WallpaperFile.h"

#include "2d/Scene.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"
#include "wallpaper/PassNode.h"
#include "wallpaper/ShaderBuildLogs.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/ShaderText.h"
#include "platform/FileUtils.h"
#include "wallpaper/WallpaperPlan.h"

namespace {

Diagnostic error(const std::string& file, int line, const std::string& message)
{
    Diagnostic d;
    d.file = file;
    d.line = line;
    d.message = message;
    return d;
}

bool built(ShaderNode* node)
{
    // The node exists even when its shader failed, so success is read from the program: no state,
    // no ProgramGL or a zero handle all count as not built.
    cocos2d::backend::ProgramState* state = node->getProgramState();
    const auto* program = state ? dynamic_cast<const cocos2d::backend::ProgramGL*>(state->getProgram()) : nullptr;
    return program && program->getHandle() != 0;
}

// Our own dialect goes to the driver as it is, as the nine do.
cocos2d::Node* ourNode(const std::string& path, const std::string& text, Diagnostic& problem)
{
    ShaderNode* node = ShaderNode::fromShaderText(text);
    if (!node) {
        problem = error(path, 0, "out of memory for the wallpaper");
        return nullptr;
    }
    if (built(node))
        return node;
    // A general message first, in case the diagnosis finds no error; otherwise the first entry of
    // Error severity takes its place and milder ones are passed over.
    problem = error(path, 0, "does not build");
    const BuildLogs logs = readBuildLogs(cocos2d::positionVert, text);
    for (const Diagnostic& d : diagnoseBuild(path, text, logs, false)) {
        if (d.severity == Severity::Error) {
            problem = d;
            break;
        }
    }
    return nullptr;  // the node goes with the autorelease pool
}

} // namespace

cocos2d::Scene* createFileWallpaperScene(const std::string& path, Diagnostic& problem)
{
    WallpaperPlan plan;
    PlanNote note;
    if (!loadWallpaper(path, plan, note)) {
        problem = error(note.path, note.line, note.message);
        return nullptr;
    }
    const PlannedPass& image = plan.imagePass();
    // A folder goes to PassNode whatever its image pass looks like, since only the plan carries
    // its buffers, channels and Common text.
    cocos2d::Node* node = !plan.folder && recogniseDialect(image.text) == ShaderDialect::Ours
                              ? ourNode(path, image.text, problem)
                              : PassNode::create(plan, problem);
    if (!node)
        return nullptr;
    cocos2d::Scene* scene = cocos2d::Scene::create();
    if (!scene) {
        problem = error(path, 0, "out of memory for the wallpaper's scene");
        return nullptr;
    }
    scene->addChild(node);
    return scene;
}

const char* wallpaperDialectWord(const std::string& path)
{
    // Any directory answers "folder" here, even one that loadWallpaper would turn down.
    const cocos2d::PathInfo info = cocos2d::FileUtils::getInstance()->getPathInfo(path);
    if (info.exists && info.directory)
        return "folder";
    std::string text, problem;
    if (!readShaderText(path, text, problem))
        return "unreadable";
    switch (recogniseDialect(text)) {
    case ShaderDialect::Ours: return "ours";
    case ShaderDialect::Shadertoy: return "shadertoy";
    case ShaderDialect::BookOfShaders: return "book-of-shaders";
    case ShaderDialect::GlslSandbox: return "glsl-sandbox";
    }
    // Reached only if recogniseDialect returns a value outside the four cases.
    return "unreadable";
}
