/*
 * Creates both kinds of listener as autoreleased objects, so a caller that keeps one must retain
 * it.
 */
#include "base/EventListenerCustom.h"
#include "base/EventListenerTouch.h"

namespace cocos2d {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, const std::function<void(EventCustom*)>& callback)
{
    // The nothrow form yields null when memory runs out, hence the check before autorelease().
    auto* listener = new (std::nothrow) EventListenerCustom(eventName, callback);
    if (listener)
        listener->autorelease();
    return listener;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener)
        listener->autorelease();
    return listener;
}

} // namespace cocos2d
