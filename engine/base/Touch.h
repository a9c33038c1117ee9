#pragma once

#include "base/Ref.h"
#include "math/Vec2.h"

namespace cocos2d {

// One pointer contact, located in the scene's space: design points, origin at the view's lower-left.
class Touch : public Ref {
public:
    Touch() = default;

    int getId() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _prevPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getDelta() const { return _point - _prevPoint; }

    // A new contact at point.
    void setTouchInfo(int id, const Vec2& point)
    {
        _id = id;
        _startPoint = _prevPoint = _point = point;
    }
    // The same contact moved to point.
    void moveTo(const Vec2& point)
    {
        _prevPoint = _point;
        _point = point;
    }

private:
    int _id = 0;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace cocos2d
