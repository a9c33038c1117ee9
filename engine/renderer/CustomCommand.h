#pragma once

#include <cstddef>

#include "renderer/RenderCommand.h"
#include "renderer/backend/Types.h"

namespace cocos2d {

namespace backend {
class Buffer;
class ProgramState;
}

// A command that draws a vertex buffer with a program state.
class CustomCommand : public RenderCommand {
public:
    enum class DrawType { ARRAY, ELEMENT };
    enum class PrimitiveType { TRIANGLE, TRIANGLE_STRIP, LINE };

    CustomCommand();
    ~CustomCommand() override;  // releases the vertex buffer
    CustomCommand(const CustomCommand&) = delete;
    CustomCommand& operator=(const CustomCommand&) = delete;

    // Replaces any earlier vertex buffer; the draw count becomes capacity.
    void createVertexBuffer(std::size_t vertexSize, std::size_t capacity, backend::BufferUsage usage);
    void updateVertexBuffer(const void* data, std::size_t length);

    void setDrawType(DrawType drawType) { _drawType = drawType; }
    DrawType getDrawType() const { return _drawType; }
    void setPrimitiveType(PrimitiveType primitiveType) { _primitiveType = primitiveType; }
    PrimitiveType getPrimitiveType() const { return _primitiveType; }

    // Not owned: the node that owns the command owns the program state.
    void setProgramState(backend::ProgramState* programState) { _programState = programState; }
    backend::ProgramState* getProgramState() const { return _programState; }

    backend::Buffer* getVertexBuffer() const { return _vertexBuffer; }
    std::size_t getVertexDrawCount() const { return _vertexDrawCount; }

private:
    DrawType _drawType = DrawType::ELEMENT;
    PrimitiveType _primitiveType = PrimitiveType::TRIANGLE;
    backend::Buffer* _vertexBuffer = nullptr;
    backend::ProgramState* _programState = nullptr;
    std::size_t _vertexDrawCount = 0;
};

} // namespace cocos2d
