#pragma once

// nimbo-shader import: a Shadertoy export turned into a wallpaper folder.

#include <string>
#include <vector>

namespace shadertool {

// What an export becomes, before anything is written.
struct ImportedWallpaper {
    std::string name;  // the shader's name, as the export gives it
    struct File {
        std::string name;  // in the folder: "Image.glsl", "wallpaper.toml"
        std::string text;
    };
    std::vector<File> files;
    struct Copy {
        std::string from;  // beside the export
        std::string name;  // in the folder
    };
    std::vector<Copy> images;
    std::vector<std::string> passes;   // "Buffer A", ..., "Image", "Common"
    std::vector<std::string> missing;  // one line each: what the wallpaper cannot give
};

// exportFolder: where the export lies, for the images beside it. False with error set (one line)
// when the text is no JSON, or no Shadertoy export with an image pass.
bool importShadertoy(const std::string& json, const std::string& exportFolder, ImportedWallpaper& imported,
                     std::string& error);

// The whole verb: reads the export, writes the folder (which must not exist, or be empty), says what is
// missing and checks the folder. Returns the exit status.
int runImport(const std::string& exportPath, const std::string& folder);

} // namespace shadertool
