#include "renderer/Upscaler.h"

#include <new>

#include "base/Ref.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"

namespace cocos2d {

namespace {

// One triangle over the whole viewport, in clip space: the picture's pixels come from
// gl_FragCoord, so nothing is interpolated but the position.
const char* const kVertex = R"(
attribute vec2 a_position;
void main()
{
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

const char* const kBilinear = R"(
uniform sampler2D source;
uniform vec2 sourceSize;
uniform vec2 viewSize;
void main()
{
    gl_FragColor = vec4(texture2D(source, gl_FragCoord.xy / viewSize).rgb, 1.0);
}
)";

// Catmull-Rom weights for the four texels around the sample on each axis; the middle two are
// read together with one bilinear fetch at the point between them that weighs them right, so a
// pixel takes 3 x 3 fetches instead of 4 x 4.
const char* const kCatmullRom = R"(
uniform sampler2D source;
uniform vec2 sourceSize;
uniform vec2 viewSize;
void main()
{
    vec2 texel = gl_FragCoord.xy / viewSize * sourceSize;
    vec2 centre = floor(texel - 0.5) + 0.5;
    vec2 f = texel - centre;
    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
    vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
    vec2 w3 = f * f * (-0.5 + 0.5 * f);
    vec2 w12 = w1 + w2;
    vec2 p0 = (centre - 1.0) / sourceSize;
    vec2 p12 = (centre + w2 / w12) / sourceSize;
    vec2 p3 = (centre + 2.0) / sourceSize;
    vec3 c = (texture2D(source, vec2(p0.x, p0.y)).rgb * w0.x +
              texture2D(source, vec2(p12.x, p0.y)).rgb * w12.x +
              texture2D(source, vec2(p3.x, p0.y)).rgb * w3.x) * w0.y;
    c += (texture2D(source, vec2(p0.x, p12.y)).rgb * w0.x +
          texture2D(source, vec2(p12.x, p12.y)).rgb * w12.x +
          texture2D(source, vec2(p3.x, p12.y)).rgb * w3.x) * w12.y;
    c += (texture2D(source, vec2(p0.x, p3.y)).rgb * w0.x +
          texture2D(source, vec2(p12.x, p3.y)).rgb * w12.x +
          texture2D(source, vec2(p3.x, p3.y)).rgb * w3.x) * w3.y;
    gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

} // namespace

Upscaler::~Upscaler()
{
    // Only the references: the GL objects stay with their context if release() was not called.
    safeRelease(_program);
    safeRelease(_triangle);
}

UpscaleFilter Upscaler::filter() const
{
    if (_filterSet)
        return _filter;
    return gl::isSoftwareRenderer() ? UpscaleFilter::Bilinear : UpscaleFilter::CatmullRom;
}

void Upscaler::setFilter(UpscaleFilter filter)
{
    if (filter != this->filter())
        safeRelease(_program);
    _filter = filter;
    _filterSet = true;
}

void Upscaler::release()
{
    safeRelease(_program);
    safeRelease(_triangle);
}

bool Upscaler::prepare()
{
    if (!_program) {
        const char* fragment = filter() == UpscaleFilter::CatmullRom ? kCatmullRom : kBilinear;
        backend::Program* program = backend::Device::getInstance()->newProgram(kVertex, fragment);
        _program = dynamic_cast<backend::ProgramGL*>(program);
        if (!_program) {
            safeRelease(program);
            return false;
        }
        const GLuint handle = _program->getHandle();
        if (handle == 0)
            return false;
        _sourceSlot = gl::GetUniformLocation(handle, "source");
        _sourceSizeSlot = gl::GetUniformLocation(handle, "sourceSize");
        _viewSizeSlot = gl::GetUniformLocation(handle, "viewSize");
    }
    if (!_triangle) {
        _triangle = new (std::nothrow) backend::Buffer(6 * sizeof(float), backend::BufferType::VERTEX,
                                                       backend::BufferUsage::STATIC);
        if (!_triangle)
            return false;
        const float corners[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
        _triangle->updateData(corners, sizeof corners);
    }
    return _program->getHandle() != 0 && _triangle->getHandle() != 0;
}

bool Upscaler::draw(unsigned int texture, int sourceWidth, int sourceHeight, int viewWidth, int viewHeight)
{
    if (!prepare())
        return false;
    gl::Viewport(0, 0, viewWidth, viewHeight);
    gl::UseProgram(_program->getHandle());
    const GLfloat sourceSize[2] = {static_cast<GLfloat>(sourceWidth), static_cast<GLfloat>(sourceHeight)};
    const GLfloat viewSize[2] = {static_cast<GLfloat>(viewWidth), static_cast<GLfloat>(viewHeight)};
    const GLint unit = 0;
    gl::Uniform1iv(_sourceSlot, 1, &unit);
    gl::Uniform2fv(_sourceSizeSlot, 1, sourceSize);
    gl::Uniform2fv(_viewSizeSlot, 1, viewSize);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::BindBuffer(GL_ARRAY_BUFFER, _triangle->getHandle());
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    gl::DisableVertexAttribArray(0);
    // A wallpaper that samples iChannel0 reads unit 0, given no texture: it must not find this
    // picture there, which it would then draw into.
    gl::BindTexture(GL_TEXTURE_2D, 0);
    return true;
}

} // namespace cocos2d
