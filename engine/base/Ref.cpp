/*
 * Implements the reference count: retain() adds an owner, release() drops one.
 */
#include "base/Ref.h"

#include <cassert>

#include "base/AutoreleasePool.h"

namespace cocos2d {

Ref::~Ref() = default;

void Ref::retain()
{
    assert(_referenceCount > 0 && "retain of a destroyed object");
    ++_referenceCount;
}

void Ref::release()
{
    assert(_referenceCount > 0 && "release of a destroyed object");
    // The last release destroys the object, so no member may be touched afterwards.
    if (--_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

} // namespace cocos2d
