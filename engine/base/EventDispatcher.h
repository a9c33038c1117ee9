#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace cocos2d {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventTouch;
class Node;

// Delivers events to listeners. Order: fixed priorities below 0, then scene-graph listeners with
// the front-most node (the one drawn last) first, then fixed priorities above 0.
// Listeners may be added or removed from inside a callback; a removed listener gets no further calls.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Starts paused when node is not running; node's stage entry and exit resume and pause it.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0, which belongs to the scene graph.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName);

    size_t listenerCount() const;

private:
    void addListener(EventListener* listener);
    void collect(const std::string& listenerID, std::vector<EventListener*>& out) const;
    void dispatchTouchEvent(EventTouch* event, std::vector<EventListener*>& listeners);
    void setPausedForTarget(Node* target, bool recursive, bool paused);
    void releaseRemoved();

    std::vector<EventListener*> _listeners;
    std::vector<EventListener*> _removed;           // released once no dispatch is running
    std::deque<std::vector<EventListener*>> _scratch;  // one list per dispatch depth; deque keeps them in place
    int _dispatchDepth = 0;
    bool _isEnabled = false;
};

} // namespace cocos2d
