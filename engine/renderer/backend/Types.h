#pragma once

#include <cstdint>

namespace cocos2d {
namespace backend {

enum class VertexFormat { FLOAT, FLOAT2, FLOAT3, FLOAT4 };

enum class BufferUsage { STATIC, DYNAMIC };
enum class BufferType { VERTEX, INDEX };

enum class ShaderStage : uint32_t { VERTEX_AND_FRAGMENT = 0 };

// Where a uniform lives: its location in the linked program and the byte offset of its storage
// in the ProgramState's uniform buffer. A negative location means "absent": every write is dropped.
struct UniformLocation {
    int32_t location = -1;
    int32_t offset = -1;
    ShaderStage shaderStage = ShaderStage::VERTEX_AND_FRAGMENT;

    bool isValid() const { return location >= 0; }
};

// One active uniform of a linked program.
struct UniformInfo {
    int32_t location = -1;
    int32_t offset = 0;       // byte offset in the uniform buffer; -1 without storage (samplers)
    uint32_t size = 0;        // bytes of storage: the type's size times the array count, 0 for samplers
    uint32_t glType = 0;      // GL type enum (GL_FLOAT_VEC2, ...)
    int32_t count = 1;        // array element count
    bool isSampler = false;
};

} // namespace backend
} // namespace cocos2d
