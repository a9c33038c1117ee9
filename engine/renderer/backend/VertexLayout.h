/*
 * Collects attribute descriptions in the order they are added, with one stride for them all; the
 * two may be set in either order, but only a nonzero stride makes the layout valid.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "renderer/backend/Types.h"

namespace cocos2d {
namespace backend {

// How vertex buffer bytes feed a program's attributes.
class VertexLayout {
public:
    struct Attribute {
        std::string name;
        unsigned int index = 0;
        VertexFormat format = VertexFormat::FLOAT2;
        std::size_t offset = 0;
        bool needToBeNormallized = false;
    };

    void setAttribute(const std::string& name, unsigned int index, VertexFormat format, std::size_t offset, bool needToBeNormallized);
    void setLayout(std::size_t stride);

    // Refers to the live list: a later setAttribute may reallocate it and invalidate references to
    // its elements.
    const std::vector<Attribute>& getAttributes() const { return _attributes; }
    std::size_t getStride() const { return _stride; }
    bool isValid() const { return _stride != 0; }

private:
    std::vector<Attribute> _attributes;
    std::size_t _stride = 0;
};

} // namespace backend
} // namespace cocos2d
