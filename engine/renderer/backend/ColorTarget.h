#pragma once

namespace cocos2d {
namespace backend {

// An 8-bit RGBA picture of a given size to draw into (a framebuffer object with a texture as its
// colour), read back with linear filtering and clamped edges: what a surface drawn at a lower
// scale draws its wallpaper into before the upscale puts it on the view. Made in the current
// context; its GL objects go with release() (the context current) or with the context.
class ColorTarget {
public:
    ColorTarget() = default;
    ~ColorTarget() = default;  // GL objects are let go by release() only: a destructor has no context
    ColorTarget(const ColorTarget&) = delete;
    ColorTarget& operator=(const ColorTarget&) = delete;

    // The picture at width x height (unchanged when it already is). False, with nothing left,
    // when the driver cannot make it: no framebuffer objects, a size beyond its limit, no memory.
    bool resize(int width, int height);
    void release();
    // The context went without sharing: the names mean nothing now, and are not deleted.
    void forget() { _framebuffer = _texture = 0; _width = _height = 0; }
    bool isValid() const { return _framebuffer != 0; }
    int width() const { return _width; }
    int height() const { return _height; }

    unsigned int framebuffer() const { return _framebuffer; }
    unsigned int texture() const { return _texture; }

private:
    unsigned int _framebuffer = 0;
    unsigned int _texture = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace backend
} // namespace cocos2d
