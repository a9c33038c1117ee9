#pragma once

// A wallpaper as it will be drawn: a file (one image pass) or a folder (an image pass, buffers,
// a Common pass, images), read, checked and put in drawing order, with nothing on the GPU yet.
//
// A folder holds `Image.glsl`, optionally `Buffer A.glsl` to `Buffer D.glsl` and `Common.glsl`,
// the images its channels read, and `wallpaper.toml` to say which channel reads what
// (FolderManifest). Its passes are Shadertoy passes (mainImage). A GLSL Sandbox file that reads
// `backbuffer` is a one-pass wallpaper whose image pass reads its own previous frame.

#include <string>
#include <vector>

#include "renderer/backend/RenderTarget.h"
#include "renderer/backend/TextureSampler.h"
#include "wallpaper/FolderManifest.h"
#include "wallpaper/ImageFile.h"
#include "wallpaper/ShaderDialect.h"

constexpr std::size_t kMaxManifestBytes = 64u << 10;

struct ChannelSource {
    enum class Kind { Black, Buffer, Image };
    Kind kind = Kind::Black;
    PassId buffer = PassId::BufferA;
    bool previous = false;  // the buffer's picture of the frame before (always for a pass reading itself)
    int image = -1;         // into WallpaperPlan::images
    cocos2d::backend::TextureFilter filter = cocos2d::backend::TextureFilter::Linear;
    cocos2d::backend::TextureWrap wrap = cocos2d::backend::TextureWrap::Clamp;
    ChannelSampler sampler = ChannelSampler::Texture2D;
    std::string missing;  // what a black channel stands for ("keyboard"); empty when nothing was asked
    int line = 0;         // in the manifest
};

struct PlannedPass {
    PassId id = PassId::Image;
    std::string path;  // its file, for messages
    std::string text;  // as read, up to its first NUL
    ChannelSource channels[4];
    cocos2d::backend::TargetFormat format = cocos2d::backend::TargetFormat::Float;
    bool mipmapped = false;  // a channel reads it with a mipmap filter
};

struct PlanNote {
    std::string path;
    int line = 0;
    std::string message;
};

struct WallpaperPlan {
    std::string path;  // the file or folder as named
    bool folder = false;
    std::vector<PlannedPass> passes;  // in drawing order, the image pass last
    bool hasCommon = false;
    std::string commonPath;
    std::string common;
    std::vector<DecodedImage> images;
    std::vector<std::string> imagePaths;
    bool imageHasTarget = false;  // the image pass reads its own previous frame
    std::vector<PlanNote> notes;  // what works but may surprise: a buffer never read, a black channel

    const PlannedPass& imagePass() const { return passes.back(); }
};

// False with the one problem (its file and line) when the wallpaper cannot be drawn.
bool loadWallpaper(const std::string& path, WallpaperPlan& plan, PlanNote& problem);

// How a pass of the plan is wrapped: its channels' samplers, the Common pass, the alpha.
WrapOptions wrapOptionsFor(const WallpaperPlan& plan, const PlannedPass& pass);
