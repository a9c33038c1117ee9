/*
 * Reads a wallpaper file or folder from disk into a WallpaperPlan. loadWallpaper picks the way by
 * what the path is: a file becomes one image pass, while a folder goes through its manifest, the
 * check of which pass files exist, the drawing order, the Common text, and then each pass with its
 * channels and images. The first problem stops the load: it fills the PlanNote, and false travels
 * up to loadWallpaper, which empties the passes and images. wrapOptionsFor comes afterwards, when
 * a pass of a loaded plan is to be wrapped.
 */
#include "wallpaper/WallpaperPlan.h"

#include "platform/FileUtils.h"
#include "wallpaper/PassGraph.h"
#include "wallpaper/ShaderText.h"

namespace {

std::string inFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

bool fail(PlanNote& problem, const std::string& path, int line, const std::string& message)
{
    problem.path = path;
    problem.line = line;
    problem.message = message;
    return false;
}

ChannelSampler samplerFor(const std::string& missing)
{
    if (missing == "cubemap")
        return ChannelSampler::Cube;
    if (missing == "volume")
        return ChannelSampler::Volume;
    // Other missing sources, "keyboard" among them, get an ordinary 2D sampler.
    return ChannelSampler::Texture2D;
}

bool readsPreviousFrame(const std::string& text)
{
    // Wrapping the text is how its inputs are learnt; the rest of the wrapped result is dropped.
    for (const ShaderInput& input : wrapShader(text).inputs)
        if (input.value == InputValue::PreviousFrame)
            return true;
    return false;
}

bool loadFile(const std::string& path, WallpaperPlan& plan, PlanNote& problem)
{
    PlannedPass pass;
    pass.path = path;
    std::string error;
    if (!readShaderText(path, pass.text, error))
        return fail(problem, path, 0, error);
    plan.imageHasTarget = readsPreviousFrame(pass.text);
    plan.passes.push_back(std::move(pass));
    return true;
}

bool loadFolder(const std::string& folder, WallpaperPlan& plan, PlanNote& problem)
{
    const cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string manifestPath = inFolder(folder, kManifestFile);
    // Without a manifest file this stays as constructed, and the passes fall back to their default
    // file names.
    FolderManifest manifest;
    const bool hasManifest = files->isFileExist(manifestPath);
    if (hasManifest) {
        std::string text;
        if (!files->readFileUpTo(manifestPath, kMaxManifestBytes, text))
            return fail(problem, manifestPath, 0,
                        "cannot be read, or is larger than " + sizeText(kMaxManifestBytes) + ": it is a few lines");
        const std::string bad = textProblem(text);
        if (!bad.empty())
            return fail(problem, manifestPath, 0, bad);
        ManifestError error;
        if (!parseManifest(text, manifest, error))
            return fail(problem, manifestPath, error.line, error.message);
    }

    bool present[kPassCount] = {};
    std::string passPaths[kPassCount];
    for (int p = 0; p < kPassCount; ++p) {
        const PassSpec& entry = manifest.passes[p];
        passPaths[p] = inFolder(folder, entry.file.empty() ? defaultPassFile(static_cast<PassId>(p)) : entry.file);
        present[p] = files->isFileExist(passPaths[p]);
    }
    // Only for a folder without a manifest; with one, a missing image pass is left to orderPasses,
    // which is given present.
    if (!hasManifest && !present[static_cast<int>(PassId::Image)])
        return fail(problem, folder, 0,
                    "is a directory, not a shader file or a wallpaper folder (it has no Image.glsl or wallpaper.toml)");
    PassGraph graph;
    ManifestError error;
    if (!orderPasses(manifest, present, graph, error))
        return fail(problem, manifestPath, error.line, error.message);
    for (const std::string& note : graph.notes)
        plan.notes.push_back({folder, 0, note});
    plan.imageHasTarget = graph.imageHasTarget;

    const std::string commonPath = inFolder(folder, manifest.commonFile.empty() ? kDefaultCommonFile : manifest.commonFile);
    // A missing Common file is a fault only when the manifest declares it; otherwise hasCommon
    // simply stays false.
    if (files->isFileExist(commonPath)) {
        std::string why;
        if (!readShaderText(commonPath, plan.common, why))
            return fail(problem, commonPath, 0, why);
        plan.hasCommon = true;
        plan.commonPath = commonPath;
    } else if (manifest.commonDeclared) {
        return fail(problem, manifestPath, 0, "[Common] is here, but its file " + commonPath + " is not in the folder");
    }

    // Passes are appended in drawing order, which imagePass relies on when it takes the last one.
    for (PassId id : graph.order) {
        const PassSpec& entry = manifest.pass(id);
        PlannedPass pass;
        pass.id = id;
        pass.path = passPaths[static_cast<int>(id)];
        pass.format = entry.format;
        pass.mipmapped = graph.mipmapped[static_cast<int>(id)];
        std::string message;
        if (!readShaderText(pass.path, pass.text, message))
            return fail(problem, pass.path, 0, message);
        const ShaderDialect dialect = recogniseDialect(pass.text);
        if (dialect != ShaderDialect::Shadertoy)
            return fail(problem, pass.path, 0,
                        std::string("is in the ") + dialectName(dialect) +
                            " dialect: a folder's passes are Shadertoy passes, void mainImage(out vec4 fragColor, "
                            "in vec2 fragCoord)");
        for (int c = 0; c < 4; ++c) {
            const ChannelSpec& entry = manifest.pass(id).channels[c];
            ChannelSource& source = pass.channels[c];
            source.filter = entry.filter;
            source.wrap = entry.wrap;
            source.line = entry.line;
            switch (entry.source) {
            case ChannelSpec::Source::None: break;
            case ChannelSpec::Source::Missing:
                source.missing = entry.missing;
                // kind stays Black, but the sampler type still reaches wrapOptionsFor: a missing
                // "cubemap" is wrapped as Cube, not Texture2D.
                source.sampler = samplerFor(entry.missing);
                break;
            case ChannelSpec::Source::Buffer:
                source.kind = ChannelSource::Kind::Buffer;
                source.buffer = entry.buffer;
                // A pass cannot read the picture it is still drawing, so Buffer A with Buffer A in
                // a channel gets the frame before even if the manifest does not ask for it.
                source.previous = entry.previous || entry.buffer == id;
                break;
            case ChannelSpec::Source::Image: {
                const std::string path = inFolder(folder, entry.image);
                // The key tells the flipped and unflipped forms of one file apart: "w/a.png" is
                // flipped, the same with a newline after it is not. Both forms can be loaded side
                // by side, and imagePaths holds these keys, not plain paths.
                const std::string key = path + (entry.flip ? "" : "\n");
                int index = -1;
                for (std::size_t i = 0; i < plan.imagePaths.size(); ++i)
                    if (plan.imagePaths[i] == key)
                        index = static_cast<int>(i);
                if (index < 0) {
                    DecodedImage image;
                    std::string why;
                    if (!loadImageFile(path, entry.flip, image, why))
                        return fail(problem, manifestPath, entry.line, entry.image + " " + why);
                    // images and imagePaths grow together, so one index serves both, and a later
                    // channel with the same key reuses the decoded image. With two images already
                    // held, the new one gets index 2.
                    plan.images.push_back(std::move(image));
                    plan.imagePaths.push_back(key);
                    index = static_cast<int>(plan.images.size()) - 1;
                }
                source.kind = ChannelSource::Kind::Image;
                source.image = index;
                break;
            }
            }
        }
        plan.passes.push_back(std::move(pass));
    }
    return true;
}

} // namespace

bool loadWallpaper(const std::string& path, WallpaperPlan& plan, PlanNote& problem)
{
    // A reused plan starts from nothing, so passes of an earlier load cannot mix in.
    plan = WallpaperPlan();
    plan.path = path;
    const cocos2d::PathInfo info = cocos2d::FileUtils::getInstance()->getPathInfo(path);
    if (!info.exists)
        return fail(problem, path, 0, "cannot read: there is no such file");
    plan.folder = info.directory;
    if (!(plan.folder ? loadFolder(path, plan, problem) : loadFile(path, plan, problem))) {
        // Notes, Common text and flags read so far may remain after a failure; with passes empty,
        // imagePass must not be called.
        plan.passes.clear();
        plan.images.clear();
        return false;
    }
    return true;
}

WrapOptions wrapOptionsFor(const WallpaperPlan& plan, const PlannedPass& pass)
{
    WrapOptions options;
    // Buffers are never marked opaque, nor is an image pass that reads its own previous frame.
    options.opaque = pass.id == PassId::Image && !plan.imageHasTarget;
    for (int c = 0; c < 4; ++c)
        options.channels[c] = pass.channels[c].sampler;
    // A pointer into the plan, not a copy: the plan must stay in place for as long as the options
    // are used.
    options.common = plan.hasCommon ? &plan.common : nullptr;
    return options;
}
