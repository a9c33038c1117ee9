/*
 * Ties one callback to an event name, which is passed to the base class as the listener ID.
 */
#pragma once

#include <functional>
#include <string>

#include "base/EventListener.h"

namespace cocos2d {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    // False for an empty std::function, on which onEvent() would throw std::bad_function_call.
    bool checkAvailable() const override { return static_cast<bool>(_onCustomEvent); }
    void onEvent(EventCustom* event) const { _onCustomEvent(event); }

protected:
    EventListenerCustom(const std::string& eventName, const std::function<void(EventCustom*)>& callback)
        : EventListener(Type::CUSTOM, eventName), _onCustomEvent(callback)
    {
    }

private:
    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace cocos2d
