#include "renderer/backend/ColorTarget.h"

#include "renderer/backend/GL.h"

namespace cocos2d {
namespace backend {

void ColorTarget::release()
{
    if (_framebuffer != 0)
        gl::DeleteFramebuffers(1, &_framebuffer);
    if (_texture != 0)
        gl::DeleteTextures(1, &_texture);
    _framebuffer = _texture = 0;
    _width = _height = 0;
}

bool ColorTarget::resize(int width, int height)
{
    if (isValid() && width == _width && height == _height)
        return true;
    release();
    if (!gl::texturesLoaded() || width < 1 || height < 1)
        return false;
    GLint maxSide = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (width > maxSide || height > maxSide)
        return false;
    // An error left by someone else must not count as this target's.
    for (int i = 0; i < 8 && gl::GetError() != GL_NO_ERROR; ++i) {
    }
    GLint drawing = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);

    gl::GenTextures(1, &_texture);
    gl::BindTexture(GL_TEXTURE_2D, _texture);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // No mipmaps: complete with a linear minifying filter. The upscale reads texels between
    // texel centres, and at the edges the edge texels rather than a border.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::BindTexture(GL_TEXTURE_2D, 0);

    gl::GenFramebuffers(1, &_framebuffer);
    gl::BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawing));
    if (!complete || gl::GetError() != GL_NO_ERROR) {
        release();
        return false;
    }
    _width = width;
    _height = height;
    return true;
}

} // namespace backend
} // namespace cocos2d
