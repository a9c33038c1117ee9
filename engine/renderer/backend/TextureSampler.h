#pragma once

#include <cstdint>

namespace cocos2d {
namespace backend {

enum class TextureFilter { Nearest, Linear, Mipmap };
enum class TextureWrap { Clamp, Repeat, Mirror };

// How a shader's channel reads whatever texture is bound to its unit: a GL sampler object, so that
// two channels may read one texture (or one buffer) with different filters and wraps.
class TextureSampler {
public:
    TextureSampler(TextureFilter filter, TextureWrap wrap);
    ~TextureSampler();
    TextureSampler(const TextureSampler&) = delete;
    TextureSampler& operator=(const TextureSampler&) = delete;

    unsigned int getHandle() const { return _sampler; }  // 0 without the GL texture functions
    TextureFilter filter() const { return _filter; }
    TextureWrap wrap() const { return _wrap; }

private:
    unsigned int _sampler = 0;
    uint32_t _generation;  // the context it was made in
    TextureFilter _filter;
    TextureWrap _wrap;
};

} // namespace backend
} // namespace cocos2d
