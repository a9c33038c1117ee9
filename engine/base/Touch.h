#pragma once

#include "base/Ref.h"
#include "math/Vec2.h"

namespace cocos2d {

// One pointer contact, located in the scene's space: design points, origin at the view's lower-left.
class Touch : public Ref {
public:
    Touch() = default;

    Vec2 getLocation() const { return _point; }
    void setLocation(const Vec2& point) { _point = point; }

private:
    Vec2 _point;
};

} // namespace cocos2d
