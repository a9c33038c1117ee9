/*
 * Manages the vertex buffer a CustomCommand owns: creating replaces the old buffer, and updating
 * without one does nothing.
 */
#include "renderer/CustomCommand.h"

#include "renderer/backend/Buffer.h"

namespace cocos2d {

CustomCommand::~CustomCommand()
{
    safeRelease(_vertexBuffer);
}

void CustomCommand::createVertexBuffer(std::size_t vertexSize, std::size_t capacity, backend::BufferUsage usage)
{
    safeRelease(_vertexBuffer);
    // A vertexSize of 16 and a capacity of 6 ask for 96 bytes.
    _vertexBuffer = new backend::Buffer(vertexSize * capacity, backend::BufferType::VERTEX, usage);
    _vertexDrawCount = capacity;
}

void CustomCommand::updateVertexBuffer(const void* data, std::size_t length)
{
    if (_vertexBuffer)
        _vertexBuffer->updateData(data, length);
}

} // namespace cocos2d
