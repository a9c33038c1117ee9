#include "renderer/Renderer.h"

#include "renderer/CustomCommand.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"

namespace cocos2d {

namespace {

// A scene queues one command per frame; room for more keeps push_back from allocating mid-frame.
constexpr std::size_t initialQueueCapacity = 64;

GLint componentsOf(backend::VertexFormat format)
{
    switch (format) {
    case backend::VertexFormat::FLOAT: return 1;
    case backend::VertexFormat::FLOAT2: return 2;
    case backend::VertexFormat::FLOAT3: return 3;
    case backend::VertexFormat::FLOAT4: return 4;
    }
    return 4;
}

} // namespace

Renderer::Renderer()
{
    _queue.reserve(initialQueueCapacity);
}

Renderer::~Renderer() = default;

void Renderer::init()
{
    // Runs again for each new context (a view made again): its state starts from GL's defaults.
    // The view that made the context has loaded the functions through its own resolver (the GLFW
    // view, the Wayland program's EGL context); without them the engine runs without GL.
    if (!gl::isLoaded())
        return;
    // Wallpaper fragments write their colour unchanged over the whole view, and the quad's two
    // triangles wind in opposite directions: nothing may be culled, blended or depth-tested.
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_BLEND);
    gl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    _glReady = true;
}

void Renderer::addCommand(CustomCommand* command)
{
    if (command)
        _queue.push_back(command);
}

void Renderer::render()
{
    if (!_glReady) {
        _queue.clear();
        return;
    }
    if (_viewportDirty) {
        gl::Viewport(static_cast<GLint>(_viewport.x), static_cast<GLint>(_viewport.y),
                     static_cast<GLsizei>(_viewport.width), static_cast<GLsizei>(_viewport.height));
        _viewportDirty = false;
    }

    // Cleared even under a full-screen quad: without it the view would show whatever the back
    // buffer held when nothing is drawn, and with it llvmpipe draws the quad for less than over
    // the last frame's pixels (an eighth to a quarter less CPU per frame for a solid colour on one
    // and two outputs, by perf beside bench/bare_layer_client); a tiled GPU skips loading the old
    // pixels likewise.
    gl::Clear(GL_COLOR_BUFFER_BIT);
    for (CustomCommand* command : _queue)
        drawCustomCommand(command);
    _queue.clear();
}

void Renderer::flush()
{
    if (_glReady)
        gl::Flush();
}

void Renderer::drawCustomCommand(CustomCommand* command)
{
    if (command->drawsItself()) {
        command->drawItself();
        return;
    }
    backend::ProgramState* state = command->getProgramState();
    if (!state)
        return;
    const auto* program = dynamic_cast<const backend::ProgramGL*>(state->getProgram());
    const backend::Buffer* vertices = command->getVertexBuffer();
    if (!program || program->getHandle() == 0 || !vertices || vertices->getHandle() == 0 ||
        command->getVertexDrawCount() == 0)
        return;

    gl::UseProgram(program->getHandle());
    state->applyUniforms();
    gl::BindBuffer(GL_ARRAY_BUFFER, vertices->getHandle());

    const backend::VertexLayout* layout = state->getVertexLayout();
    const GLsizei stride = static_cast<GLsizei>(layout->getStride());
    for (const auto& attribute : layout->getAttributes()) {
        gl::EnableVertexAttribArray(attribute.index);
        gl::VertexAttribPointer(attribute.index, componentsOf(attribute.format), GL_FLOAT,
                                attribute.needToBeNormallized ? GL_TRUE : GL_FALSE, stride,
                                reinterpret_cast<const void*>(attribute.offset));
    }
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(command->getVertexDrawCount()));
    for (const auto& attribute : layout->getAttributes())
        gl::DisableVertexAttribArray(attribute.index);
}

} // namespace cocos2d
