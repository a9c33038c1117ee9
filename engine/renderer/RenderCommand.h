/*
 * Carries the type, order, transform and flags of a draw command; a derived class fixes the type
 * at construction and init() sets the rest.
 */
#pragma once

#include <cstdint>

#include "math/Mat4.h"

namespace cocos2d {

class RenderCommand {
public:
    enum class Type { CUSTOM_COMMAND };

    virtual ~RenderCommand() = default;

    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    const Mat4& getModelView() const { return _modelView; }
    uint32_t getFlags() const { return _flags; }
    bool is3D() const { return _is3D; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}

    Type _type;
    // Renderer::render() draws in the order commands were added and does not sort by this value.
    float _globalOrder = 0.0f;
    Mat4 _modelView;
    uint32_t _flags = 0;
    bool _is3D = false;
};

} // namespace cocos2d
