#include "base/AutoreleasePool.h"

#include <algorithm>

#include "base/Ref.h"

namespace cocos2d {

AutoreleasePool::AutoreleasePool()
{
    // Room for a frame's worth of objects so that steady frames never grow the pool.
    _objects.reserve(64);
    _draining.reserve(64);
}

AutoreleasePool* AutoreleasePool::getInstance()
{
    static AutoreleasePool pool;
    return &pool;
}

void AutoreleasePool::addObject(Ref* object)
{
    _objects.push_back(object);
}

void AutoreleasePool::clear()
{
    // Swap first: a destructor that autoreleases lands in the fresh list, not the one being walked.
    _draining.swap(_objects);
    for (Ref* object : _draining)
        object->release();
    _draining.clear();
}

bool AutoreleasePool::contains(const Ref* object) const
{
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

} // namespace cocos2d
