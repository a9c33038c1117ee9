#include "renderer/backend/RenderTarget.h"

#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"

namespace cocos2d {
namespace backend {

namespace {
int liveTargets = 0;
int sizedTargets = 0;  // live ones with pictures; the others wait for theirs

// Enough for one wallpaper's targets; a fixed array, so that keeping a spare allocates nothing.
struct Spare {
    TargetFormat format;
    int width, height;
    uint32_t generation;
    unsigned int textures[2];
    unsigned int framebuffers[2];
};
constexpr int kMaxSpares = 8;
Spare spares[kMaxSpares];
int spareTotal = 0;

void deleteSpare(const Spare& spare)
{
    // A lost context took the objects with it; the same names may be another's now.
    if (spare.generation != Device::getInstance()->contextGeneration())
        return;
    gl::DeleteFramebuffers(2, spare.framebuffers);
    gl::DeleteTextures(2, spare.textures);
}
} // namespace

RenderTarget::RenderTarget(TargetFormat format) : _format(format)
{
    ++liveTargets;
}

RenderTarget::~RenderTarget()
{
    --liveTargets;
    deleteObjects();
}

int RenderTarget::liveTargetCount()
{
    return liveTargets;
}

int RenderTarget::spareCount()
{
    return spareTotal;
}

void RenderTarget::releaseSpares()
{
    for (int i = 0; i < spareTotal; ++i)
        deleteSpare(spares[i]);
    spareTotal = 0;
}

bool RenderTarget::takeSpare(int width, int height)
{
    const uint32_t generation = Device::getInstance()->contextGeneration();
    for (int i = 0; i < spareTotal; ++i) {
        const Spare& spare = spares[i];
        if (spare.format != _format || spare.width != width || spare.height != height || spare.generation != generation)
            continue;
        for (int p = 0; p < 2; ++p) {
            _textures[p] = spare.textures[p];
            _framebuffers[p] = spare.framebuffers[p];
        }
        _generation = generation;
        spares[i] = spares[--spareTotal];
        return true;
    }
    return false;
}

void RenderTarget::deleteObjects()
{
    // A lost context took the objects with it; the same names may be another's now.
    const bool ours = _generation == Device::getInstance()->contextGeneration();
    if (_width > 0)
        --sizedTargets;
    // Kept only while a target made for the next wallpaper waits to be sized: a switch to a
    // wallpaper without buffers keeps nothing.
    const bool wanted = liveTargets > sizedTargets;
    if (ours && wanted && _width > 0 && spareTotal < kMaxSpares)
        spares[spareTotal++] = Spare{_format, _width, _height, _generation, {_textures[0], _textures[1]},
                                     {_framebuffers[0], _framebuffers[1]}};
    else if (ours)
        deleteSpare(Spare{_format, _width, _height, _generation, {_textures[0], _textures[1]},
                          {_framebuffers[0], _framebuffers[1]}});
    _framebuffers[0] = _framebuffers[1] = 0;
    _textures[0] = _textures[1] = 0;
    _width = _height = 0;
    _current = 0;
}

bool RenderTarget::resize(int width, int height)
{
    deleteObjects();
    if (!gl::texturesLoaded() || width < 1 || height < 1)
        return false;
    GLint maxSide = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (width > maxSide || height > maxSide)
        return false;
    // An error left by someone else must not count as this target's.
    for (int i = 0; i < 8 && gl::GetError() != GL_NO_ERROR; ++i) {
    }
    GLint drawing = 0, reading = 0;
    gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    gl::GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (takeSpare(width, height)) {
        for (int i = 0; i < 2; ++i) {
            gl::BindFramebuffer(GL_FRAMEBUFFER, _framebuffers[i]);
            gl::ClearBufferfv(GL_COLOR, 0, zero);
        }
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
        _width = width;
        _height = height;
        ++sizedTargets;
        return true;
    }

    _generation = Device::getInstance()->contextGeneration();
    const GLint internal = _format == TargetFormat::Half ? GL_RGBA16F : GL_RGBA32F;
    gl::GenTextures(2, _textures);
    gl::GenFramebuffers(2, _framebuffers);
    bool complete = true;
    for (int i = 0; i < 2; ++i) {
        gl::BindTexture(GL_TEXTURE_2D, _textures[i]);
        gl::TexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        // Complete without mipmaps, for a reader that binds no sampler object.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::BindFramebuffer(GL_FRAMEBUFFER, _framebuffers[i]);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textures[i], 0);
        complete = complete && gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete)
            gl::ClearBufferfv(GL_COLOR, 0, zero);
    }
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
    if (!complete || gl::GetError() != GL_NO_ERROR) {
        deleteObjects();
        return false;
    }
    _width = width;
    _height = height;
    ++sizedTargets;
    return true;
}

void RenderTarget::bindForDrawing() const
{
    if (!isValid())
        return;
    gl::BindFramebuffer(GL_FRAMEBUFFER, _framebuffers[1 - _current]);
    gl::Viewport(0, 0, _width, _height);
}

void RenderTarget::generateMipmaps() const
{
    if (!isValid())
        return;
    gl::BindTexture(GL_TEXTURE_2D, currentTexture());
    gl::GenerateMipmap(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, 0);
}

} // namespace backend
} // namespace cocos2d
