/*
 * Builds a wallpaper's passes into GL programs, render targets and textures, and draws them each
 * frame. build() must succeed and resize() give the targets a size before drawFrame() can show a
 * picture. In a frame, passes with a target are drawn in the order of _passes, each swapping its
 * target when done, and the last pass, the image, goes to the framebuffer that was bound on entry.
 * The drawn flags and those swaps together decide whether a channel gets this frame's picture or
 * the last one's.
 */
#include "wallpaper/PassRunner.h"

#include <new>

#include "renderer/backend/Buffer.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderTarget.h"
#include "renderer/backend/Texture2D.h"
#include "renderer/backend/TextureSampler.h"

using namespace cocos2d;
using backend::TextureFilter;
using backend::TextureWrap;

// Holds one reference each to program, state and target, which freeAll() releases. The pointers in
// sources, images and samplers are borrowed from the runner's own lists, so they are valid only
// until freeAll().
struct PassRunner::Pass {
    PassId id = PassId::Image;
    WrappedShader wrapped;
    backend::Program* program = nullptr;
    backend::ProgramState* state = nullptr;
    InputBindings inputs;
    backend::RenderTarget* target = nullptr;  // a buffer's; the image pass draws to the screen
    ChannelSource channels[4];
    const Pass* sources[4] = {};  // the pass each buffer channel reads
    const backend::Texture2D* images[4] = {};
    backend::TextureSampler* samplers[4] = {};
    bool mipmapped = false;
    bool drawn = false;  // in the frame being drawn

    unsigned int handle() const
    {
        const auto* gl = dynamic_cast<const backend::ProgramGL*>(program);
        return gl ? gl->getHandle() : 0;
    }
};

namespace {

// Two triangles over the whole of clip space.
const float kQuad[12] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

// uv maps clip space to texture space: -1 * 0.5 + 0.5 is 0 and 1 * 0.5 + 0.5 is 1, so the picture
// fills the quad exactly.
const char* const kCopyVertex = "#version 330 compatibility\n"
                                "layout(location = 0) in vec4 a_position;\n"
                                "out vec2 uv;\n"
                                "void main()\n{\n"
                                "    gl_Position = a_position;\n"
                                "    uv = a_position.xy * 0.5 + 0.5;\n"
                                "}\n";
const char* const kCopyFragment = "#version 330 compatibility\n"
                                  "uniform sampler2D picture;\n"
                                  "in vec2 uv;\n"
                                  "out vec4 colour;\n"
                                  "void main()\n{\n"
                                  "    colour = vec4(texture(picture, uv).rgb, 1.0);\n"
                                  "}\n";

// Gives 0 for a null program as well, since a dynamic_cast of null is null; callers take 0 to mean
// there is nothing to draw with.
unsigned int handleOf(const backend::Program* program)
{
    const auto* gl = dynamic_cast<const backend::ProgramGL*>(program);
    return gl ? gl->getHandle() : 0;
}

GLenum textureTarget(ChannelSampler sampler)
{
    switch (sampler) {
    case ChannelSampler::Cube: return GL_TEXTURE_CUBE_MAP;
    case ChannelSampler::Volume: return GL_TEXTURE_3D;
    case ChannelSampler::Texture2D: break;
    }
    return GL_TEXTURE_2D;
}

// The framebuffers and viewport in effect, put back after the buffers have been drawn.
struct SavedTarget {
    GLint drawing = 0, reading = 0;
    GLint viewport[4] = {0, 0, 0, 0};

    void save()
    {
        gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
        gl::GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
        gl::GetIntegerv(GL_VIEWPORT, viewport);
    }
    void restore() const
    {
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
        gl::Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
};

} // namespace

// Tries the text with its locals zeroed first, and without that if the first build fails. The
// caller owns the returned program and tells success by its handle. When both attempts fail, the
// first program is returned and wrapped still describes that first attempt, so the two always
// belong together.
backend::Program* PassRunner::buildPassProgram(const std::string& text, WrapOptions options, WrappedShader& wrapped)
{
    wrapped = wrapShader(text, options);
    if (!wrapped.refusal.empty())
        return backend::Device::getInstance()->newProgram(std::string(), std::string());
    backend::Program* program = backend::Device::getInstance()->newProgram(wrapped.vertex, wrapped.fragment);
    // A second attempt makes sense only if the first one failed and the wrapper really inserted
    // something into the text; otherwise it would compile the same source again.
    if (handleOf(program) != 0 || !options.zeroLocals || wrapped.map.insertions.empty())
        return program;
    options.zeroLocals = false;
    WrappedShader plain = wrapShader(text, options);
    backend::Program* unzeroed = backend::Device::getInstance()->newProgram(plain.vertex, plain.fragment);
    if (handleOf(unzeroed) == 0) {
        safeRelease(unzeroed);
        return program;
    }
    safeRelease(program);
    plain.adjustments.push_back("left locals declared without a value unset: zeroing them kept the text from building");
    wrapped = std::move(plain);
    return unzeroed;
}

PassRunner::PassRunner() = default;

PassRunner::~PassRunner()
{
    freeAll();
}

// Leaves the runner as if newly made, so build() can start from it and the destructor can follow
// it. It also resets _failedPass, which is why a failing build() sets that field after this call.
void PassRunner::freeAll()
{
    for (auto& pass : _passes) {
        safeRelease(pass->state);
        safeRelease(pass->program);
        safeRelease(pass->target);
    }
    _passes.clear();
    for (backend::Texture2D* image : _images)
        safeRelease(image);
    _images.clear();
    safeRelease(_black);
    _black = nullptr;
    _samplers.clear();
    _previousSampler = nullptr;
    safeRelease(_quad);
    _quad = nullptr;
    safeRelease(_imageTarget);
    _imageTarget = nullptr;
    safeRelease(_copyState);
    _copyState = nullptr;
    safeRelease(_copyProgram);
    _copyProgram = nullptr;
    _failedPass = -1;
}

// Channels with the same filter and wrap share one sampler object. The vector holds pointers, so
// those handed out earlier stay valid when it grows.
backend::TextureSampler* PassRunner::samplerFor(TextureFilter filter, TextureWrap wrap)
{
    for (const auto& sampler : _samplers)
        if (sampler->filter() == filter && sampler->wrap() == wrap)
            return sampler.get();
    _samplers.push_back(std::unique_ptr<backend::TextureSampler>(new backend::TextureSampler(filter, wrap)));
    return _samplers.back().get();
}

bool PassRunner::build(const WallpaperPlan& plan)
{
    freeAll();
    // Failures here leave _failedPass at -1, which tells the caller that no pass's text is to
    // blame.
    if (!gl::texturesLoaded() || plan.passes.empty())
        return false;
    _quad = new (std::nothrow) backend::Buffer(sizeof kQuad, backend::BufferType::VERTEX, backend::BufferUsage::STATIC);
    if (!_quad)
        return false;
    _quad->updateData(kQuad, sizeof kQuad);
    // An opaque black pixel, bound wherever a 2D channel has no picture to read.
    const unsigned char black[4] = {0, 0, 0, 255};
    _black = new (std::nothrow) backend::Texture2D(1, 1, black);
    for (const DecodedImage& image : plan.images)
        _images.push_back(new (std::nothrow) backend::Texture2D(image.width, image.height, image.rgba.data()));

    for (std::size_t i = 0; i < plan.passes.size(); ++i) {
        const PlannedPass& planned = plan.passes[i];
        auto pass = std::unique_ptr<Pass>(new (std::nothrow) Pass());
        if (!pass) {
            freeAll();
            return false;
        }
        pass->id = planned.id;
        pass->mipmapped = planned.mipmapped;
        pass->program = buildPassProgram(planned.text, wrapOptionsFor(plan, planned), pass->wrapped);
        const unsigned int handle = handleOf(pass->program);
        if (handle == 0) {
            // The pass is not in _passes yet, so freeAll() would miss its program; it is released
            // by hand. The index is stored last because freeAll() resets it.
            safeRelease(pass->program);
            freeAll();
            _failedPass = static_cast<int>(i);
            return false;
        }
        pass->state = new (std::nothrow) backend::ProgramState(pass->program);
        pass->inputs.bind(pass->state, pass->wrapped.inputs);
        // A sampler's unit is part of the program: set once.
        gl::UseProgram(handle);
        // glUniform writes to the program in use, so the program has to be made current before
        // this loop.
        for (const InputBindings::Sampler& sampler : pass->inputs.samplers())
            gl::Uniform1iv(sampler.location, 1, &sampler.unit);
        gl::UseProgram(0);
        if (planned.id != PassId::Image)
            pass->target = new (std::nothrow) backend::RenderTarget(planned.format);
        for (int c = 0; c < 4; ++c) {
            const ChannelSource& source = planned.channels[c];
            pass->channels[c] = source;
            pass->samplers[c] = samplerFor(source.filter, source.wrap);
            // An image index outside the list leaves images[c] null; such a channel reports a size
            // of 0, and a 2D sampler on it reads black.
            if (source.kind == ChannelSource::Kind::Image && source.image >= 0 &&
                static_cast<std::size_t>(source.image) < _images.size())
                pass->images[c] = _images[static_cast<std::size_t>(source.image)];
        }
        _passes.push_back(std::move(pass));
    }
    // Buffer channels point at their passes, once every pass is there.
    for (auto& pass : _passes) {
        for (int c = 0; c < 4; ++c) {
            if (pass->channels[c].kind != ChannelSource::Kind::Buffer)
                continue;
            // A pass can read one that comes later in the list, or itself, so the links cannot be
            // made while the list is being filled. A buffer that is not in the list leaves the
            // source null.
            for (const auto& other : _passes)
                if (other->id == pass->channels[c].buffer)
                    pass->sources[c] = other.get();
        }
    }
    if (plan.imageHasTarget) {
        _imageTarget = new (std::nothrow) backend::RenderTarget(backend::TargetFormat::Float);
        // The image pass is expected to be last in the plan, the place orderPasses() gives it;
        // drawFrame() counts on the same. The target is held both here and in _imageTarget, and
        // freeAll() releases both, hence the extra retain.
        _passes.back()->target = _imageTarget;
        _imageTarget->retain();
        _copyProgram = backend::Device::getInstance()->newProgram(kCopyVertex, kCopyFragment);
        _copyState = _copyProgram ? new (std::nothrow) backend::ProgramState(_copyProgram) : nullptr;
    }
    // GLSL Sandbox reads its backbuffer unfiltered.
    _previousSampler = samplerFor(TextureFilter::Nearest, TextureWrap::Clamp);
    return true;
}

// Resizes only the targets whose size is wrong or that are not valid, so the others keep their
// previous frame. The spares are released after the loop, when each target has had its chance to
// take one.
bool PassRunner::resize(int width, int height)
{
    bool ok = true;
    // resize() stands before `&& ok` so that it is still called for the remaining targets after
    // one has failed.
    for (auto& pass : _passes)
        if (pass->target && (pass->target->width() != width || pass->target->height() != height || !pass->target->isValid()))
            ok = pass->target->resize(width, height) && ok;
    // The last wallpaper's pictures that no target here took.
    backend::RenderTarget::releaseSpares();
    return ok;
}

// The index must be below the number of built passes, as it is not checked, and the reference
// lasts until the next build().
const WrappedShader& PassRunner::wrapped(std::size_t pass) const
{
    return _passes[pass]->wrapped;
}

const InputBindings& PassRunner::inputs(std::size_t pass) const
{
    return _passes[pass]->inputs;
}

// Feeds attribute 0 with two floats per vertex; GL fills in z = 0 and w = 1. The 12 floats make
// the 6 vertices of two triangles. The program must already be in use.
void PassRunner::drawQuad()
{
    gl::BindBuffer(GL_ARRAY_BUFFER, _quad->getHandle());
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gl::DrawArrays(GL_TRIANGLES, 0, 6);
    gl::DisableVertexAttribArray(0);
}

// Does two jobs for one pass: it writes the channel sizes into frame and binds a texture and
// sampler object to each unit the program reads. It has to run before the inputs are written, or
// the shader would get the sizes left in frame.
void PassRunner::bindChannels(const Pass& pass, FrameInputs& frame)
{
    for (int c = 0; c < 4; ++c) {
        frame.channelResolution[c][0] = frame.channelResolution[c][1] = frame.channelResolution[c][2] = 0.0f;
        const ChannelSource& source = pass.channels[c];
        if (source.kind == ChannelSource::Kind::Image && pass.images[c]) {
            frame.channelResolution[c][0] = static_cast<float>(pass.images[c]->getWidth());
            frame.channelResolution[c][1] = static_cast<float>(pass.images[c]->getHeight());
            frame.channelResolution[c][2] = 1.0f;
        } else if (source.kind == ChannelSource::Kind::Buffer && pass.sources[c] && pass.sources[c]->target) {
            frame.channelResolution[c][0] = static_cast<float>(pass.sources[c]->target->width());
            frame.channelResolution[c][1] = static_cast<float>(pass.sources[c]->target->height());
            frame.channelResolution[c][2] = 1.0f;
        }
    }
    for (const InputBindings::Sampler& sampler : pass.inputs.samplers()) {
        GLenum target = GL_TEXTURE_2D;
        GLuint texture = 0;
        const backend::TextureSampler* how = nullptr;
        if (sampler.value == InputValue::PreviousFrame) {
            // Not swapped yet: the current picture is last frame's.
            texture = pass.target ? pass.target->currentTexture() : _black->getHandle();
            how = _previousSampler;
        } else if (sampler.channel >= 0 && sampler.channel < 4) {
            const int c = sampler.channel;
            const ChannelSource& source = pass.channels[c];
            how = pass.samplers[c];
            target = textureTarget(source.sampler);
            if (source.kind == ChannelSource::Kind::Image && pass.images[c]) {
                texture = pass.images[c]->getHandle();
            } else if (source.kind == ChannelSource::Kind::Buffer && pass.sources[c] && pass.sources[c]->target) {
                // Say A is drawn before B, A reads B's previous frame and B reads A. While A is
                // drawn, B has not been, so B's current picture is last frame's; when B's turn
                // comes, A has swapped and its current picture is this frame's. A pass reading
                // itself is not yet marked drawn, so it gets its last frame.
                const Pass& from = *pass.sources[c];
                // Drawn already this frame: its current picture is this frame's, the previous one
                // last frame's. Not yet drawn: its current picture is last frame's.
                texture = source.previous && from.drawn ? from.target->previousTexture() : from.target->currentTexture();
            } else if (target == GL_TEXTURE_2D) {
                // The black pixel is a 2D texture and cannot be bound to a cube or volume target,
                // so those samplers get texture 0.
                texture = _black->getHandle();
            }
        }
        gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sampler.unit));
        gl::BindTexture(target, texture);
        // A bound sampler object overrides the filter and wrap stored in the texture, so two
        // passes can read one picture in different ways; 0 goes back to the texture's own
        // settings.
        gl::BindSampler(static_cast<GLuint>(sampler.unit), how ? how->getHandle() : 0);
    }
}

void PassRunner::unbindChannels(const Pass& pass)
{
    // A target left bound to a unit would be read while a later pass draws into it.
    for (const InputBindings::Sampler& sampler : pass.inputs.samplers()) {
        // Unbinding works per target, so this has to name the same one that bindChannels() used; a
        // sampler without a channel reads the 2D previous frame.
        const GLenum target = sampler.channel >= 0 ? textureTarget(pass.channels[sampler.channel].sampler) : GL_TEXTURE_2D;
        gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sampler.unit));
        gl::BindTexture(target, 0);
        gl::BindSampler(static_cast<GLuint>(sampler.unit), 0);
    }
    gl::ActiveTexture(GL_TEXTURE0);
}

// Works on a copy of the frame's inputs, because the matrix and the channel sizes differ from pass
// to pass. The order matters: the program is made current, the channels fill in their sizes, the
// values go into the state, and applyUniforms() sends them before the quad is drawn.
void PassRunner::drawPass(Pass& pass, const FrameInputs& frame)
{
    FrameInputs inputs = frame;
    inputs.mvp = Mat4::IDENTITY;  // the runner's quad is in clip space already
    gl::UseProgram(pass.handle());
    bindChannels(pass, inputs);
    pass.inputs.write(pass.state, inputs);
    pass.state->applyUniforms();
    drawQuad();
    unbindChannels(pass);
}

void PassRunner::drawFrame(const FrameInputs& frame)
{
    if (_passes.empty() || !_quad)
        return;
    // Cleared before any pass runs, since bindChannels() would otherwise take last frame's flags
    // as a sign that a source has already swapped in this frame.
    for (auto& pass : _passes)
        pass->drawn = false;
    SavedTarget screen;
    screen.save();
    for (auto& pass : _passes) {
        if (!pass->target)
            continue;
        if (!pass->target->isValid())
            return;
        pass->target->bindForDrawing();
        drawPass(*pass, frame);
        // The swap makes the picture just drawn the current one, and drawn records that it
        // happened. The two must stay together, as bindChannels() picks between current and
        // previous by that flag.
        pass->target->swap();
        pass->drawn = true;
        // The smaller levels are made anew after each draw, before a later pass can sample them;
        // otherwise they would still show an older picture.
        if (pass->mipmapped)
            pass->target->generateMipmaps();
    }
    // Drawing into the targets changed the framebuffer and viewport, and both ways to the screen
    // below draw into whatever is bound.
    screen.restore();
    Pass& image = *_passes.back();
    if (!image.target) {
        drawPass(image, frame);
        image.drawn = true;
        return;
    }
    // The image pass was drawn into its own target: copy it to the screen, opaque.
    const unsigned int copy = handleOf(_copyProgram);
    // Without a copy program the image pass stays in its target and nothing reaches the screen.
    if (copy == 0)
        return;
    gl::UseProgram(copy);
    // The copy shader's sampler uniform is never set, so it keeps GL's initial value of 0 and
    // reads unit 0.
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, image.target->currentTexture());
    gl::BindSampler(0, 0);
    drawQuad();
    gl::BindTexture(GL_TEXTURE_2D, 0);
}
