/*
 * Turns a filter and a wrap mode into one GL sampler object, set up once in the constructor and
 * deleted in the destructor only if the context generation is still the one it was made in.
 */
#include "renderer/backend/TextureSampler.h"

#include <initializer_list>

#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"

namespace cocos2d {
namespace backend {

namespace {

GLint wrapMode(TextureWrap wrap)
{
    switch (wrap) {
    case TextureWrap::Repeat: return GL_REPEAT;
    case TextureWrap::Mirror: return GL_MIRRORED_REPEAT;
    case TextureWrap::Clamp: break;
    }
    // Clamp lands here, as would a value outside the enum.
    return GL_CLAMP_TO_EDGE;
}

} // namespace

TextureSampler::TextureSampler(TextureFilter filter, TextureWrap wrap)
    : _generation(Device::getInstance()->contextGeneration()), _filter(filter), _wrap(wrap)
{
    // The handle then stays 0, which the destructor takes as nothing to delete.
    if (!gl::texturesLoaded())
        return;
    gl::GenSamplers(1, &_sampler);
    const GLint minify = filter == TextureFilter::Nearest  ? GL_NEAREST
                         : filter == TextureFilter::Linear ? GL_LINEAR
                                                           : GL_LINEAR_MIPMAP_LINEAR;
    gl::SamplerParameteri(_sampler, GL_TEXTURE_MIN_FILTER, minify);
    // Magnification has no mipmap filters in GL, so Mipmap enlarges with GL_LINEAR, the same as
    // Linear.
    gl::SamplerParameteri(_sampler, GL_TEXTURE_MAG_FILTER, filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR);
    for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        gl::SamplerParameteri(_sampler, axis, wrapMode(wrap));
}

TextureSampler::~TextureSampler()
{
    // A lost context took the sampler with it.
    if (_sampler != 0 && _generation == Device::getInstance()->contextGeneration())
        gl::DeleteSamplers(1, &_sampler);
}

} // namespace backend
} // namespace cocos2d
