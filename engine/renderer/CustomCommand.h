#pragma once

#include <cstddef>

#include "renderer/backend/Types.h"

namespace cocos2d {

namespace backend {
class Buffer;
class ProgramState;
}

// A command that draws its vertex buffer as triangles with a program state: the one kind of
// command the renderer queues.
class CustomCommand {
public:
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

    backend::Buffer* getVertexBuffer() const { return _vertexBuffer; }
    std::size_t getVertexDrawCount() const { return _vertexDrawCount; }

private:
    backend::Buffer* _vertexBuffer = nullptr;
    backend::ProgramState* _programState = nullptr;
    std::size_t _vertexDrawCount = 0;
};

} // namespace cocos2d
