#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Ref.h"
#include "renderer/backend/Types.h"

namespace cocos2d {
namespace backend {

// A GL buffer object of a fixed capacity.
class Buffer : public Ref {
public:
    Buffer(std::size_t size, BufferType type, BufferUsage usage);
    ~Buffer() override;

    // Copies size bytes to the start of the buffer; clamped to the capacity.
    void updateData(const void* data, std::size_t size);

    std::size_t getSize() const { return _size; }
    unsigned int getHandle() const { return _buffer; }  // 0 until GL functions are loaded

    // What the buffer holds, kept on the CPU side too (capacity bytes, zero until written) so that
    // the engine's logic can be checked without a GPU.
    const std::vector<unsigned char>& getData() const { return _data; }

    // Live Buffer objects, with or without a GL buffer behind them, for leak checks.
    static int liveBufferCount();

private:
    unsigned int _buffer = 0;
    std::size_t _size = 0;
    BufferType _type;
    BufferUsage _usage;
    std::vector<unsigned char> _data;
    uint32_t _generation;  // the context it was made in
};

} // namespace backend
} // namespace cocos2d
