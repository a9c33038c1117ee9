#pragma once

#include <cstdint>

#include "base/Ref.h"

namespace cocos2d {
namespace backend {

// An RGBA image of 8 bits a channel on the GPU, with its mipmaps, so that any sampler may read it.
class Texture2D : public Ref {
public:
    // rgba holds width x height pixels of 4 bytes, bottom row first; width and height at least 1.
    // Without the GL texture functions (gl::texturesLoaded) the texture stays empty: handle 0.
    Texture2D(int width, int height, const unsigned char* rgba);
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    unsigned int getHandle() const { return _texture; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

    // Live Texture2D objects, for leak checks.
    static int liveTextureCount();

private:
    unsigned int _texture = 0;
    uint32_t _generation;  // the context it was made in
    int _width = 0;
    int _height = 0;
};

} // namespace backend
} // namespace cocos2d
