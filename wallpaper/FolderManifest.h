#pragma once

// The small file in a wallpaper folder, `wallpaper.toml`, that says what each pass reads. Users
// write it by hand, so it is a few lines of TOML: a section per pass, a line per channel.
//
//     # Buffer A feeds itself; the picture reads it and a photo.
//     [Buffer A]
//     iChannel0 = "Buffer A"                # its own last frame
//
//     [Image]
//     iChannel0 = "Buffer A"
//     iChannel1 = { image = "stone.png", filter = "mipmap", wrap = "repeat" }
//
// Sections: [Image], [Buffer A] to [Buffer D] (quotes allowed, as TOML wants them: ["Buffer A"])
// and [Common]. A pass's keys: `file` (default "Image.glsl", "Buffer A.glsl", "Common.glsl"),
// `format` ("float" or "half", buffers only) and `iChannel0` to `iChannel3`. A channel is a
// string, a buffer's name or else an image file in the folder, or an inline table of:
//   buffer   = "A" .. "D" or "Image"     previous = true: that buffer's picture of the frame before
//   image    = "file.png"                flip = false: the file's first row at the bottom
//   missing  = "keyboard"                an input the wallpaper cannot give: the channel reads black
//   filter   = "nearest" | "linear" | "mipmap"   (buffers linear, images mipmap)
//   wrap     = "clamp" | "repeat" | "mirror"     (buffers clamp, images repeat)
// Comments start with '#'. Every mistake is one error with its line.

#include <string>

#include "renderer/backend/RenderTarget.h"
#include "renderer/backend/TextureSampler.h"

// The passes, in the order they are drawn when nothing else decides it.
enum class PassId { BufferA, BufferB, BufferC, BufferD, Image };
constexpr int kPassCount = 5;

const char* passName(PassId pass);         // "Buffer A", "Image"
const char* defaultPassFile(PassId pass);  // "Buffer A.glsl", "Image.glsl"
constexpr const char* kManifestFile = "wallpaper.toml";
constexpr const char* kDefaultCommonFile = "Common.glsl";

struct ChannelSpec {
    enum class Source { None, Buffer, Image, Missing };
    Source source = Source::None;
    PassId buffer = PassId::BufferA;
    bool previous = false;  // the buffer's picture of the frame before, asked for in so many words
    std::string image;      // a path inside the folder
    std::string missing;    // what the input would have been: "keyboard", "cubemap", ...
    cocos2d::backend::TextureFilter filter = cocos2d::backend::TextureFilter::Linear;
    cocos2d::backend::TextureWrap wrap = cocos2d::backend::TextureWrap::Clamp;
    bool flip = true;  // the image's top row at the top
    int line = 0;
};

struct PassSpec {
    bool declared = false;  // the manifest has the pass's section
    int line = 0;
    std::string file;  // empty: defaultPassFile
    cocos2d::backend::TargetFormat format = cocos2d::backend::TargetFormat::Float;
    ChannelSpec channels[4];
};

struct FolderManifest {
    PassSpec passes[kPassCount];
    std::string commonFile;  // empty: kDefaultCommonFile
    bool commonDeclared = false;

    PassSpec& pass(PassId id) { return passes[static_cast<int>(id)]; }
    const PassSpec& pass(PassId id) const { return passes[static_cast<int>(id)]; }
};

struct ManifestError {
    int line = 0;
    std::string message;
};

// False with the first mistake in error; manifest is then incomplete.
bool parseManifest(const std::string& text, FolderManifest& manifest, ManifestError& error);
