#pragma once

#include <cstdint>

#include "base/Ref.h"

namespace cocos2d {
namespace backend {

// 16 or 32 bits of float a channel: a buffer pass keeps numbers, not colours, from frame to frame.
enum class TargetFormat { Half, Float };

// Two float RGBA pictures of one size: the one drawn last (current) and the one before it
// (previous). A pass draws into the other one while it reads the current, and swap() then makes
// the new picture current: so a pass can read its own last frame, and never the picture it writes.
class RenderTarget : public Ref {
public:
    explicit RenderTarget(TargetFormat format);
    ~RenderTarget() override;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Both pictures at width x height, every channel 0 (what a buffer holds before its first
    // frame). False, with no pictures left, when the driver cannot make them: a size beyond its
    // limit, no memory, or no float targets.
    bool resize(int width, int height);
    bool isValid() const { return _framebuffers[0] != 0; }
    int width() const { return _width; }
    int height() const { return _height; }
    TargetFormat format() const { return _format; }

    // Draws go into the picture that is not current, over all of it. The caller puts back the
    // framebuffer and viewport it had.
    void bindForDrawing() const;
    // After drawing: the picture just drawn becomes current.
    void swap() { _current = 1 - _current; }

    unsigned int currentTexture() const { return _textures[_current]; }
    unsigned int previousTexture() const { return _textures[1 - _current]; }
    // Mipmaps of the current picture, for a channel that reads it with a mipmap filter.
    void generateMipmaps() const;

    // Live RenderTarget objects, for leak checks.
    static int liveTargetCount();

    // A target freed with its pictures keeps them as spares, so that the next wallpaper's target
    // of the same size and format takes them instead of making new ones: the driver's storage for
    // a float picture is one large heap block, and freeing and making blocks of that size at every
    // switch leaves the C heap growing in steps of one picture. Pictures are kept only while a
    // target not sized yet is alive (the next wallpaper is built before the last one goes);
    // whoever sizes the new targets drops what none of them took.
    static void releaseSpares();
    static int spareCount();

private:
    void deleteObjects();
    bool takeSpare(int width, int height);

    TargetFormat _format;
    unsigned int _textures[2] = {0, 0};
    unsigned int _framebuffers[2] = {0, 0};
    uint32_t _generation = 0;  // the context its objects were made in
    int _current = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace backend
} // namespace cocos2d
