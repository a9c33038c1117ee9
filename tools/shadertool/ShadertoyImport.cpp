/*
 * Turns a Shadertoy export in JSON into a wallpaper folder: a shader file for each pass that is
 * kept, the images found beside the export, and a manifest of what each channel reads.
 * importShadertoy does this in memory and writes nothing; what the wallpaper cannot give becomes a
 * line in missing and not an error. runImport reads the export, writes the result into a new or
 * empty folder and then checks that folder as a wallpaper. The check comes last and needs a GL
 * context, so the files stay on disk even when it fails or cannot start.
 */
#include "shadertool/ShadertoyImport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/FileUtils.h"
#include "shadertool/Cli.h"
#include "shadertool/OffscreenView.h"
#include "shadertool/WallpaperCheck.h"
#include "wallpaper/FolderManifest.h"
#include "wallpaper/ShaderText.h"
#include "wallpaper/Stage.h"

// The export, as Shadertoy's API (https://www.shadertoy.com/api/v1/shaders/ID) and its site hand it
// out; these are the fields read here:
//
//   {"Shader": {                       (the API; the site gives the object itself, or a list of them)
//     "info": {"id": "Xl2XRW", "name": "...", "username": "..."},
//     "renderpass": [{
//       "type": "image" | "buffer" | "common" | "sound" | "cubemap",
//       "name": "Image" | "Buffer A" | "Buf A" | "Common" | ...,
//       "code": "void mainImage(...) { ... }",
//       "outputs": [{"id": 257 | "4dXGR8", "channel": 0}],   which buffer the pass draws
//       "inputs": [{
//         "channel": 0..3,
//         "ctype" (API) | "type" (site): "buffer" | "texture" | "cubemap" | "volume" | "keyboard" |
//                                        "music" | "musicstream" | "mic" | "webcam" | "video",
//         "id": 257 | "4dXGR8",                              a buffer input: the output it reads
//         "src" (API) | "filepath" (site): "/media/a/NAME.png" | "/media/previz/buffer00.png",
//         "sampler": {"filter": "nearest" | "linear" | "mipmap", "wrap": "clamp" | "repeat",
//                     "vflip": "true" | "false"}}]}]}}
//
// Buffers A to D are outputs 257 to 260 in older exports and "4dXGR8", "XsXGR8", "4sXGR8",
// "XdfGR8" in newer ones; the image pass is 37 or "4dfGRr".

namespace shadertool {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// 16 << 20 is 16777216 bytes, or 16 MiB; a larger export is refused.
constexpr std::size_t kMaxExportBytes = 16u << 20;

// Reads a member as text whatever simple type the export gave it, so the id 257 and the id "257"
// compare equal and a vflip of false reads as "false". A missing key, a null, a fraction, a list
// or an object gives the empty string.
std::string text(const json& object, const char* key)
{
    if (!object.is_object())
        return std::string();
    const auto it = object.find(key);
    if (it == object.end())
        return std::string();
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return std::to_string(it->get<long long>());
    if (it->is_boolean())
        return it->get<bool>() ? "true" : "false";
    return std::string();
}

// Accepts an integer or a string of one digit: 2 and "2" both give 2, while "12", "x" and a
// missing key give the fallback.
int number(const json& object, const char* key, int fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    if (it != object.end() && it->is_number_integer())
        return it->get<int>();
    if (it != object.end() && it->is_string()) {
        const std::string s = it->get<std::string>();
        if (s.size() == 1 && s[0] >= '0' && s[0] <= '9')
            return s[0] - '0';
    }
    return fallback;
}

// A buffer output's id, in either form, as a buffer 0 (A) to 3 (D); -1 for anything else.
int bufferOfId(const std::string& id)
{
    // Both forms of an id share a row, and the row number is the buffer.
    const char* const ids[4][2] = {{"257", "4dXGR8"}, {"258", "XsXGR8"}, {"259", "4sXGR8"}, {"260", "XdfGR8"}};
    for (int b = 0; b < 4; ++b)
        if (id == ids[b][0] || id == ids[b][1])
            return b;
    return -1;
}

// The whole name has to match, prefix and one letter: "Buf A" gives 0, "Buffer D" gives 3 and
// "BufferB" gives 1, but "Buffer E" and "Buffer AB" give -1.
int bufferOfName(const std::string& name)
{
    for (const char* prefix : {"Buffer ", "Buf ", "Buffer"}) {
        const std::string p = prefix;
        if (name.size() == p.size() + 1 && name.compare(0, p.size(), p) == 0 && name.back() >= 'A' && name.back() <= 'D')
            return name.back() - 'A';
    }
    return -1;
}

// A file name of its own, which stays in the folder it is put in.
bool insideName(const std::string& name)
{
    // The colon counts because on Windows a name such as C:x.png leads to another drive's folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Cuts at either kind of slash: "/media/a/x.png" gives "x.png", a name without slashes stays
// whole, and a path that ends in a slash gives the empty string.
std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For a comment line: no line breaks or other control bytes.
std::string oneLine(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return s;
}

// Puts the text in double quotes, with a backslash before each quote and backslash inside it, so
// that neither ends the string early.
std::string tomlString(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// What the wallpaper cannot give, by Shadertoy's input type.
std::string missingKind(const std::string& type)
{
    // The result is put into the sentence "reads the ..., which the wallpaper cannot give" and
    // into the manifest's missing entry, so it must read as a noun.
    if (type == "music" || type == "musicstream" || type == "mic")
        return "sound";
    if (type == "cubemap" || type == "volume" || type == "keyboard" || type == "webcam" || type == "video")
        return type;
    return type.empty() ? "input of no known type" : type;
}

struct Pass {
    std::string label;  // "Buffer A"
    // Cast to PassId further down, so this numbering and that enum must agree.
    int slot = 0;       // 0..3 buffers, 4 the image
    // Points into the parsed JSON, so a Pass is good only while that document lives and is not
    // changed.
    const json* source = nullptr;
};

} // namespace

// Clears imported first. When it returns false, error says why and imported may be partly filled,
// so it is not to be used. exportFolder is only searched for images.
bool importShadertoy(const std::string& jsonText, const std::string& exportFolder, ImportedWallpaper& imported,
                     std::string& error)
{
    imported = ImportedWallpaper();
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        // The parser tells how many bytes it had read; the line is one more than the line feeds
        // among them.
        std::size_t line = 1;
        for (std::size_t i = 0; i < e.byte && i < jsonText.size(); ++i)
            line += jsonText[i] == '\n' ? 1 : 0;
        error = "is not JSON (line " + std::to_string(line) + "): " + e.what();
        return false;
    }
    // Takes off the wrappers from the outside in: first a list, of which only the first entry is
    // imported, then the "Shader" member. A bare object passes through both steps unchanged.
    const json* shader = &root;
    if (root.is_array() && !root.empty())
        shader = &root[0];
    if (shader->is_object() && shader->contains("Shader"))
        shader = &(*shader)["Shader"];
    // contains has to come before the brackets: on a const object, [] with a missing key is
    // undefined behaviour.
    if (!shader->is_object() || !shader->contains("renderpass") || !(*shader)["renderpass"].is_array()) {
        error = "is JSON, but no Shadertoy export: it has no list of render passes (\"renderpass\")";
        return false;
    }
    // Without an info block an empty object takes its place, so name, author and id read as empty.
    const json& info = shader->contains("info") ? (*shader)["info"] : json::object();
    imported.name = text(info, "name");

    // Which pass draws what.
    std::vector<Pass> passes;
    // With several common passes the last one is kept.
    const json* common = nullptr;
    // Slots in use: 0 to 3 for the buffers, 4 for the image.
    bool taken[5] = {};
    // Outputs of the cubemap passes left out, so that a channel that reads one can be reported as
    // a cubemap and not as an unknown buffer.
    std::vector<std::string> cubemapOutputs;
    for (const json& pass : (*shader)["renderpass"]) {
        const std::string type = text(pass, "type"), name = text(pass, "name");
        std::string output;
        if (pass.contains("outputs") && pass["outputs"].is_array() && !pass["outputs"].empty())
            output = text(pass["outputs"][0], "id");
        if (type == "common") {
            common = &pass;
        } else if (type == "image") {
            // Of several image passes the first is kept.
            if (!taken[4])
                passes.push_back({"Image", 4, &pass});
            taken[4] = true;
        } else if (type == "buffer") {
            // The output id decides first, then the name, then the first free slot. If A is taken,
            // a pass with output 257 named "Buffer C" gets slot 2; with no usable name and only A
            // taken, the loop below passes over 0 and settles on 1.
            int slot = bufferOfId(output);
            if (slot < 0 || taken[slot])
                slot = bufferOfName(name);
            for (int b = 0; b < 4 && (slot < 0 || taken[slot]); ++b)
                slot = taken[b] ? -1 : b;
            // Still negative only when all four slots are taken.
            if (slot < 0) {
                imported.missing.push_back("the buffer pass " + tomlString(name) + " is left out: the wallpaper has four");
                continue;
            }
            taken[slot] = true;
            passes.push_back({passName(static_cast<PassId>(slot)), slot, &pass});
        } else if (type == "sound") {
            imported.missing.push_back("the " + (name.empty() ? std::string("sound") : name) +
                                       " pass is left out: the wallpaper plays no sound");
        } else if (type == "cubemap") {
            cubemapOutputs.push_back(output);
            imported.missing.push_back("the " + (name.empty() ? std::string("cubemap") : name) +
                                       " pass is left out: the wallpaper draws no cubemaps");
        } else {
            imported.missing.push_back("a pass of type " + tomlString(type) + " is left out: the wallpaper has no such pass");
        }
    }
    // The image is the one pass an import cannot do without; a missing buffer only makes the
    // channels that read it black.
    if (!taken[4]) {
        error = "is a Shadertoy export without an image pass (\"type\": \"image\"): there is no picture to draw";
        return false;
    }

    // The texts from the export go through oneLine because a line break in them would end the
    // comment and leave the rest to be read as manifest lines.
    std::string manifest = "# Imported from a Shadertoy export: " + oneLine(tomlString(imported.name)) +
                           (text(info, "username").empty() ? "" : " by " + oneLine(text(info, "username"))) +
                           (text(info, "id").empty() ? "" : " (" + oneLine(text(info, "id")) + ")") + ".\n" +
                           "# Each pass reads what its channels name: see nimbo-shader import --help.\n";
    // Goes by slot and not by the export's order, so files and sections come as A to D and then
    // the image. The taken flags let at most one pass into a slot.
    for (int slot = 0; slot < 5; ++slot) {
        for (const Pass& pass : passes) {
            if (pass.slot != slot)
                continue;
            const std::string file = defaultPassFile(static_cast<PassId>(slot));
            imported.files.push_back({file, text(*pass.source, "code")});
            imported.passes.push_back(pass.label);
            manifest += "\n[" + pass.label + "]\n";
            // A pass without inputs keeps its section, with nothing under the heading.
            if (!pass.source->contains("inputs") || !(*pass.source)["inputs"].is_array())
                continue;
            // Gathered by channel and written out after the loop, so the manifest lists 0 to 3 in
            // order. If two inputs name the same channel, the later line replaces the earlier.
            std::string lines[4];
            for (const json& input : (*pass.source)["inputs"]) {
                // A missing or unreadable channel becomes -1 and is passed over by the range test.
                const int channel = number(input, "channel", -1);
                if (channel < 0 || channel > 3)
                    continue;
                std::string type = text(input, "ctype");
                if (type.empty())
                    type = text(input, "type");
                const std::string id = text(input, "id");
                std::string src = text(input, "src");
                if (src.empty())
                    src = text(input, "filepath");
                const json& sampler = input.contains("sampler") ? input["sampler"] : json::object();
                std::string filter = text(sampler, "filter"), wrap = text(sampler, "wrap");
                // An absent or unknown setting gets a default by type: mipmap and repeat for a
                // texture, linear and clamp for the rest.
                if (filter != "nearest" && filter != "linear" && filter != "mipmap")
                    filter = type == "texture" ? "mipmap" : "linear";
                if (wrap != "clamp" && wrap != "repeat")
                    wrap = type == "texture" ? "repeat" : "clamp";
                const std::string sampling = ", filter = \"" + filter + "\", wrap = \"" + wrap + "\"";
                const std::string where = pass.label + ": iChannel" + std::to_string(channel);
                std::string missing;
                if (type == "buffer") {
                    int source = bufferOfId(id);
                    // Falls back on the picture's name: in "/media/previz/buffer02.png" the
                    // character after "buffer0" is '2', so the source is 2. If nothing follows,
                    // the terminating NUL gives a negative number, which is turned down below.
                    if (source < 0 && src.find("buffer0") != std::string::npos)
                        source = src[src.find("buffer0") + 7] - '0';
                    // The buffer must be among the passes kept, since one that was left out has no
                    // file to draw it.
                    bool present = false;
                    for (const Pass& other : passes)
                        present = present || (source >= 0 && other.slot == source);
                    for (const std::string& cube : cubemapOutputs)
                        if (!id.empty() && id == cube)
                            missing = "cubemap";
                    // The upper limit is needed besides present: "buffer04" gives 4, which is the
                    // image's slot and would count as present.
                    if (missing.empty() && (source < 0 || source > 3 || !present))
                        missing = "buffer the export does not have";
                    if (missing.empty()) {
                        // Shadertoy draws A, B, C, D, then the image: a pass reads what comes
                        // before it in this frame's picture, itself and what comes after in the
                        // frame before's.
                        const bool previous = source >= slot;
                        // Buffer B, slot 1, that reads C gets buffer = "C" with previous = true,
                        // as 2 >= 1. The image, slot 4, that reads A gets no previous, as 0 is
                        // less than 4.
                        lines[channel] = "{ buffer = \"" + std::string(1, static_cast<char>('A' + source)) + "\"" +
                                         (previous ? ", previous = true" : "") + sampling + " }";
                        continue;
                    }
                } else if (type == "texture") {
                    // Only the last part of Shadertoy's path is used: "/media/a/x.png" is looked
                    // for as x.png beside the export.
                    const std::string name = baseName(src);
                    const std::string beside = (fs::u8path(exportFolder) / fs::u8path(name)).u8string();
                    // baseName lets ".." and names with a colon through, so insideName is needed
                    // as well to keep both the lookup and the later copy in their folders.
                    if (!name.empty() && insideName(name) && cocos2d::FileUtils::getInstance()->isFileExist(beside)) {
                        // An image read by several channels is listed for copying once, while each
                        // channel still gets its own manifest line.
                        bool copied = false;
                        for (const ImportedWallpaper::Copy& copy : imported.images)
                            copied = copied || copy.name == name;
                        if (!copied)
                            imported.images.push_back({beside, name});
                        // Flipping is taken as the default: only a vflip of "false", as a string
                        // or a JSON boolean, writes flip = false.
                        const bool flip = text(sampler, "vflip") != "false";
                        lines[channel] = "{ image = " + tomlString(name) + sampling + (flip ? "" : ", flip = false") + " }";
                        continue;
                    }
                    // A missing image does not stop the import. The channel is marked missing in
                    // the manifest and the user is told which file to add.
                    imported.missing.push_back(where + " reads Shadertoy's image " + (src.empty() ? "(no file named)" : src) +
                                               ", which is not beside the export: put " +
                                               (name.empty() ? std::string("it") : name) +
                                               " there and import again; until then it reads black");
                    lines[channel] = "{ missing = " + tomlString("Shadertoy image " + name) + " }";
                    continue;
                } else {
                    missing = missingKind(type);
                }
                // Channels that found their buffer or were handled as textures have left by
                // continue; what arrives here has a reason in missing.
                imported.missing.push_back(where + " reads the " + missing + ", which the wallpaper cannot give: it reads black");
                lines[channel] = "{ missing = " + tomlString(missing) + " }";
            }
            for (int c = 0; c < 4; ++c)
                if (!lines[c].empty())
                    manifest += "iChannel" + std::to_string(c) + " = " + lines[c] + "\n";
        }
    }
    // The common code becomes a file and is named in the summary, but gets no section in the
    // manifest.
    if (common) {
        imported.files.push_back({kDefaultCommonFile, text(*common, "code")});
        imported.passes.push_back("Common");
    }
    // Added last, so runImport writes it after the shaders: if one of those cannot be written, the
    // folder has no manifest.
    imported.files.push_back({kManifestFile, manifest});
    return true;
}

// Trouble with reading, writing or the GL context returns kExitUsage; once the check has run, its
// verdict decides between kExitOk and kExitShaderProblem.
int runImport(const std::string& exportPath, const std::string& folderArgument)
{
    const cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    std::string jsonText;
    const cocos2d::PathInfo info = files->getPathInfo(exportPath);
    if (!info.exists || info.directory || !files->readFileUpTo(exportPath, kMaxExportBytes, jsonText)) {
        // The message tests the conditions in the same order as the if above, so each cause gets
        // its own words.
        std::fprintf(stderr, "%s: error: %s\n", exportPath.c_str(),
                     !info.exists      ? "cannot read: there is no such file"
                     : info.directory ? "is a directory, not a Shadertoy export"
                                      : ("cannot be read, or is larger than " + sizeText(kMaxExportBytes)).c_str());
        return kExitUsage;
    }
    const fs::path exportFile = fs::u8path(exportPath);
    ImportedWallpaper imported;
    std::string error;
    // A bare "toy.json" has an empty parent path, so the current folder is named outright.
    if (!importShadertoy(jsonText, exportFile.parent_path().u8string().empty() ? "." : exportFile.parent_path().u8string(),
                         imported, error)) {
        std::fprintf(stderr, "%s: error: %s\n", exportPath.c_str(), error.c_str());
        return kExitUsage;
    }

    // Without an argument the folder is the export's path less its extension: "a/toy.json" goes to
    // "a/toy".
    fs::path folder = folderArgument.empty() ? exportFile.parent_path() / exportFile.stem() : fs::u8path(folderArgument);
    std::error_code code;
    // Only a new or an empty folder is accepted, so an import does not overwrite what is there.
    // The overloads with an error code report failure without throwing.
    if (fs::exists(folder, code) && (!fs::is_directory(folder, code) || !fs::is_empty(folder, code))) {
        std::fprintf(stderr, "%s: error: %s is there already: give another --out FOLDER, or empty it\n",
                     exportPath.c_str(), folder.u8string().c_str());
        return kExitUsage;
    }
    fs::create_directories(folder, code);
    // The code is tested and not the return value, which is also false when the folder exists
    // already.
    if (code) {
        std::fprintf(stderr, "%s: error: cannot make %s: %s\n", exportPath.c_str(), folder.u8string().c_str(),
                     code.message().c_str());
        return kExitUsage;
    }
    for (const ImportedWallpaper::File& file : imported.files) {
        // Binary mode keeps the shader's line ends as the export has them. If the file cannot be
        // opened the stream is already failed, so the one test after the write covers that too.
        std::ofstream out(folder / fs::u8path(file.name), std::ios::binary);
        out << file.text;
        if (!out) {
            std::fprintf(stderr, "%s: error: cannot write %s\n", exportPath.c_str(),
                         (folder / fs::u8path(file.name)).u8string().c_str());
            return kExitUsage;
        }
    }
    for (const ImportedWallpaper::Copy& copy : imported.images) {
        // Without an overwrite option an existing target is an error, so importShadertoy must list
        // each image name once. Files written before a failure stay in the folder.
        fs::copy_file(fs::u8path(copy.from), folder / fs::u8path(copy.name), code);
        if (code) {
            std::fprintf(stderr, "%s: error: cannot copy %s: %s\n", exportPath.c_str(), copy.from.c_str(),
                         code.message().c_str());
            return kExitUsage;
        }
    }
    for (const std::string& line : imported.missing)
        std::printf("%s: %s\n", exportPath.c_str(), line.c_str());
    std::string passes;
    for (const std::string& pass : imported.passes)
        passes += (passes.empty() ? "" : ", ") + pass;
    // No image adds nothing, one adds ", 1 image" and three add ", 3 images".
    std::printf("%s: wrote %s: %s, wallpaper.toml%s\n", exportPath.c_str(), folder.u8string().c_str(), passes.c_str(),
                imported.images.empty() ? ""
                : imported.images.size() == 1 ? ", 1 image"
                                              : (", " + std::to_string(imported.images.size()) + " images").c_str());
    // Puts the summary out before an error from the view can reach stderr.
    std::fflush(stdout);

    std::string viewError;
    // The import is complete on disk by now. Without a context the exit status still says failure,
    // as the wallpaper could not be checked.
    OffscreenView* view = OffscreenView::create(64, 64, viewError);
    if (!view) {
        std::fprintf(stderr, "nimbo-shader: %s\n", viewError.c_str());
        return kExitUsage;
    }
    Stage stage(view);
    const WallpaperCheck check = checkWallpaper(folder.u8string());
    printWallpaperCheck(check, stdout);
    return check.ok() ? kExitOk : kExitShaderProblem;
}

} // namespace shadertool
