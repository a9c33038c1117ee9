#include "renderer/RenderCommand.h"

namespace cocos2d {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    _modelView = modelViewTransform;
    _flags = flags;
    // Everything this engine draws is a flat quad: no 3D queue, so no depth sorting.
    _is3D = false;
}

} // namespace cocos2d
