#pragma once

#include <cstddef>

#include "renderer/backend/Types.h"

namespace cocos2d {

namespace backend {
class Buffer;
class ProgramState;
}

// A command that draws its vertex buffer as triangles with a program state, or, for a node that
// draws in passes of its own (a wallpaper with buffers), calls that node back at its place in the
// queue, when the renderer draws: the two kinds of command the renderer queues.
class CustomCommand {
public:
    // A plain function and the object it is for: set once, so the frame path allocates nothing.
    using DrawCallback = void (*)(void* owner);

    CustomCommand() = default;
    ~CustomCommand();  // releases the vertex buffer
    CustomCommand(const CustomCommand&) = delete;
    CustomCommand& operator=(const CustomCommand&) = delete;

    // Replaces any earlier vertex buffer; the draw count becomes capacity.
    void createVertexBuffer(std::size_t vertexSize, std::size_t capacity, backend::BufferUsage usage);
    void updateVertexBuffer(const void* data, std::size_t length);

    // Not owned: the node that owns the command owns the program state.
    void setProgramState(backend::ProgramState* programState) { _programState = programState; }
    backend::ProgramState* getProgramState() const { return _programState; }

    // The renderer calls draw(owner) in place of drawing a vertex buffer; null draws the buffer.
    void setDrawCallback(DrawCallback draw, void* owner)
    {
        _draw = draw;
        _owner = owner;
    }
    bool drawsItself() const { return _draw != nullptr; }
    void drawItself() const { _draw(_owner); }

    backend::Buffer* getVertexBuffer() const { return _vertexBuffer; }
    std::size_t getVertexDrawCount() const { return _vertexDrawCount; }

private:
    backend::Buffer* _vertexBuffer = nullptr;
    backend::ProgramState* _programState = nullptr;
    std::size_t _vertexDrawCount = 0;
    DrawCallback _draw = nullptr;
    void* _owner = nullptr;
};

} // namespace cocos2d
