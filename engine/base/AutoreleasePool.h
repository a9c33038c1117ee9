#pragma once

#include <cstddef>
#include <vector>

namespace cocos2d {

class Ref;

// Holds the creation reference of objects made during a frame; the Director drains it once per frame.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();

    void addObject(Ref* object);
    // Releases every object once. Objects autoreleased while draining go to the next drain.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return _objects.size(); }

private:
    AutoreleasePool();
    std::vector<Ref*> _objects;
    std::vector<Ref*> _draining;
};

} // namespace cocos2d
