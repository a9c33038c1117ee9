/*
 * Fills a vertex layout: attributes are appended one by one, and the stride is set apart from
 * them.
 */
#include "renderer/backend/VertexLayout.h"

namespace cocos2d {
namespace backend {

void VertexLayout::setAttribute(const std::string& name, unsigned int index, VertexFormat format, std::size_t offset,
                                bool needToBeNormallized)
{
    Attribute attribute;
    attribute.name = name;
    attribute.index = index;
    attribute.format = format;
    attribute.offset = offset;
    attribute.needToBeNormallized = needToBeNormallized;
    // Nothing looks for an earlier entry, so setting a name or index twice keeps both.
    _attributes.push_back(std::move(attribute));
}

void VertexLayout::setLayout(std::size_t stride)
{
    _stride = stride;
}

} // namespace backend
} // namespace cocos2d
