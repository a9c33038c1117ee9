/*
 * Carries input and named notifications to listeners: the type tag, fixed at construction by each
 * subclass, tells the dispatcher which derived class it may cast to.
 */
#pragma once

#include <string>
#include <vector>

namespace cocos2d {

class Touch;

class Event {
public:
    enum class Type { TOUCH, CUSTOM };

    explicit Event(Type type) : _type(type) {}
    virtual ~Event() = default;

    Type getType() const { return _type; }

private:
    Type _type;
};

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

    const std::string& getEventName() const { return _eventName; }

private:
    std::string _eventName;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) { _touches.reserve(4); }

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    // Copies the pointers, not the touches, and takes no reference, so the touches must outlive
    // the dispatch. Up to four fit the room reserved in the constructor.
    void setTouches(Touch* const* touches, int count) { _touches.assign(touches, touches + count); }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace cocos2d
