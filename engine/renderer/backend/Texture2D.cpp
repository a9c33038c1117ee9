#include "renderer/backend/Texture2D.h"

#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"

namespace cocos2d {
namespace backend {

namespace {
int liveTextures = 0;
}

Texture2D::Texture2D(int width, int height, const unsigned char* rgba)
    : _generation(Device::getInstance()->contextGeneration()), _width(width), _height(height)
{
    ++liveTextures;
    if (!gl::texturesLoaded() || width < 1 || height < 1 || !rgba)
        return;
    // An error left by someone else must not count as this texture's.
    for (int i = 0; i < 8 && gl::GetError() != GL_NO_ERROR; ++i) {
    }
    gl::GenTextures(1, &_texture);
    gl::BindTexture(GL_TEXTURE_2D, _texture);
    // Rows of any width are tightly packed.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (gl::GetError() != GL_NO_ERROR) {
        gl::DeleteTextures(1, &_texture);
        _texture = 0;
    } else {
        gl::GenerateMipmap(GL_TEXTURE_2D);
    }
    gl::BindTexture(GL_TEXTURE_2D, 0);
}

Texture2D::~Texture2D()
{
    --liveTextures;
    // A lost context took the texture with it; the same name may be another's now.
    if (_texture != 0 && _generation == Device::getInstance()->contextGeneration())
        gl::DeleteTextures(1, &_texture);
}

int Texture2D::liveTextureCount()
{
    return liveTextures;
}

} // namespace backend
} // namespace cocos2d
