#pragma once

namespace cocos2d {

namespace backend {
class Buffer;
class ProgramGL;
}

// How a picture drawn at a lower scale is put back on the view at its size.
enum class UpscaleFilter {
    // Catmull-Rom: a bicubic that passes through every texel and keeps edges crisp, read with
    // nine bilinear fetches. Closest to the picture at full size (bench/scale_quality.sh), and
    // what the wallpaper uses on a GPU, where nine fetches a pixel cost next to nothing.
    CatmullRom,
    // One bilinear fetch: a little softer. On a software renderer a fetch is the dear part of a
    // pass (on llvmpipe a bilinear pass over 1920x1080 takes about three times a solid colour's
    // time, Catmull-Rom nearly four times more again), so that is what it gets there.
    Bilinear,
};

// Draws a texture over the whole of the framebuffer bound now, filtered up to its size. Its
// program is the Device's (one per context share group), its triangle its own. Made and used in
// the current context; its GL objects go with release() or with the context.
class Upscaler {
public:
    Upscaler() = default;
    ~Upscaler();
    Upscaler(const Upscaler&) = delete;
    Upscaler& operator=(const Upscaler&) = delete;

    // Catmull-Rom on a GPU and bilinear on a software renderer, unless set.
    UpscaleFilter filter() const;
    void setFilter(UpscaleFilter filter);

    // texture holds sourceWidth x sourceHeight texels; the picture covers viewWidth x
    // viewHeight pixels from the framebuffer's origin. Leaves no texture bound. False when the
    // program cannot be built.
    bool draw(unsigned int texture, int sourceWidth, int sourceHeight, int viewWidth, int viewHeight);
    void release();

private:
    bool prepare();

    UpscaleFilter _filter = UpscaleFilter::CatmullRom;
    bool _filterSet = false;
    backend::ProgramGL* _program = nullptr;  // retained
    backend::Buffer* _triangle = nullptr;    // retained
    int _sourceSizeSlot = -1;
    int _viewSizeSlot = -1;
    int _sourceSlot = -1;
};

} // namespace cocos2d
