#pragma once

#include <string>
#include <vector>

namespace cocos2d {

class GLView;
class Touch;

class Event {
public:
    enum class Type { TOUCH, CUSTOM };

    explicit Event(Type type) : _type(type) {}
    virtual ~Event() = default;

    Type getType() const { return _type; }
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    void resetStopped() { _isStopped = false; }

private:
    Type _type;
    bool _isStopped = false;
};

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

    const std::string& getEventName() const { return _eventName; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    std::string _eventName;
    void* _userData = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) { _touches.reserve(4); }

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(Touch* const* touches, int count) { _touches.assign(touches, touches + count); }
    // The view the touch happened in: with a view per monitor, the monitor that was pressed.
    GLView* getView() const { return _view; }
    void setView(GLView* view) { _view = view; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    GLView* _view = nullptr;
    std::vector<Touch*> _touches;
};

} // namespace cocos2d
