#pragma once

#include <string>

#include "base/Ref.h"

namespace cocos2d {

class Event;
class Node;

// A listener belongs either to a node (scene-graph priority: paused while the node is off stage,
// removed with the node) or to nobody (fixed priority).
class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, CUSTOM };

    Type getType() const { return _type; }
    // Custom listeners listen to an event name; touch listeners to all touches.
    const std::string& getListenerID() const { return _listenerID; }

    virtual bool checkAvailable() const = 0;

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    bool isPaused() const { return _paused; }
    bool isRegistered() const { return _isRegistered; }
    Node* getAssociatedNode() const { return _node; }
    int getFixedPriority() const { return _fixedPriority; }

protected:
    EventListener(Type type, const std::string& listenerID) : _type(type), _listenerID(listenerID) {}

private:
    friend class EventDispatcher;

    Type _type;
    std::string _listenerID;
    Node* _node = nullptr;
    int _fixedPriority = 0;
    bool _isEnabled = true;
    bool _paused = false;
    bool _isRegistered = false;
};

} // namespace cocos2d
