/*
 * Keeps a fixed number of bytes on the CPU and, once GL is loaded, a GL buffer of the same size
 * beside them. The constructor makes both, updateData() writes both, and the generation noted at
 * construction decides whether the destructor may delete the GL name.
 */
#include "renderer/backend/Buffer.h"

#include <algorithm>
#include <cstring>

#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"

namespace cocos2d {
namespace backend {

namespace {

int liveBuffers = 0;

GLenum targetOf(BufferType type)
{
    return type == BufferType::INDEX ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
}

} // namespace

Buffer::Buffer(std::size_t size, BufferType type, BufferUsage usage)
    : _size(size), _type(type), _usage(usage), _data(size, 0), _generation(Device::getInstance()->contextGeneration())
{
    ++liveBuffers;
    if (!gl::isLoaded())
        return;
    gl::GenBuffers(1, &_buffer);
    const GLenum target = targetOf(_type);
    gl::BindBuffer(target, _buffer);
    // Null reserves the storage without filling it: unlike the zeroed _data, its contents are
    // undefined until updateData() writes them.
    gl::BufferData(target, static_cast<GLsizeiptr>(_size), nullptr,
                   _usage == BufferUsage::STATIC ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
}

Buffer::~Buffer()
{
    --liveBuffers;
    // A lost context took the buffer with it; the same name may be another's now.
    if (_buffer != 0 && _generation == Device::getInstance()->contextGeneration())
        gl::DeleteBuffers(1, &_buffer);
}

void Buffer::updateData(const void* data, std::size_t size)
{
    if (!data)
        return;
    // With a capacity of 24, a write of 32 bytes keeps the first 24.
    const std::size_t bytes = std::min(size, _size);
    if (bytes == 0)
        return;
    std::memcpy(_data.data(), data, bytes);
    if (_buffer == 0)
        return;
    const GLenum target = targetOf(_type);
    gl::BindBuffer(target, _buffer);
    gl::BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

int Buffer::liveBufferCount()
{
    return liveBuffers;
}

} // namespace backend
} // namespace cocos2d
