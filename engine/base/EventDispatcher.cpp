/*
 * Routes events to registered listeners: collect() gathers those whose ID matches into a scratch
 * list in priority order, and dispatchEvent() calls them in turn. A listener is bound either to a
 * node, whose visit order ranks it, or to a non-zero fixed priority. Registration holds one
 * reference; removal takes the listener off the list at once but parks that reference in _removed
 * until the outermost dispatch ends, so a callback may remove listeners, itself included.
 * _dispatchDepth tracks the nesting and picks the scratch list for each level.
 */
#include "base/EventDispatcher.h"

#include <algorithm>
#include <cassert>

#include "2d/Node.h"
#include "base/Event.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"

namespace cocos2d {

EventDispatcher::EventDispatcher()
{
    _listeners.reserve(16);
    _scratch.resize(4);
    for (auto& list : _scratch)
        list.reserve(16);
}

EventDispatcher::~EventDispatcher()
{
    for (EventListener* listener : _listeners) {
        // A listener that is also retained elsewhere outlives this loop and must not go on
        // reporting itself as registered.
        listener->_isRegistered = false;
        listener->release();
    }
    _listeners.clear();
    releaseRemoved();
}

void EventDispatcher::addListener(EventListener* listener)
{
    assert(listener && !listener->_isRegistered && "a listener can be added once");
    listener->retain();
    listener->_isRegistered = true;
    _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node || !listener->checkAvailable())
        return;
    listener->_node = node;
    // Zero marks the listener as node-bound for collect(), which then ranks it by its node's visit
    // order.
    listener->_fixedPriority = 0;
    // Added to a node that is not on the stage, the listener stays silent until its target is
    // resumed.
    listener->_paused = !node->isRunning();
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    // Zero is refused because collect() would take the listener for a node-bound one and read its
    // null node.
    if (!listener || fixedPriority == 0 || !listener->checkAvailable())
        return;
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_paused = false;
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 places the listener after negative priorities and node-bound listeners.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end())
        return;
    // A dispatch that already collected this listener sees the cleared flag in canReceive() and
    // skips it.
    listener->_isRegistered = false;
    _listeners.erase(it);
    // A dispatch in progress may still hold the pointer: release only when it is over.
    _removed.push_back(listener);
    if (_dispatchDepth == 0)
        releaseRemoved();
}

// Fixed-priority listeners have a null node, so they belong to no target and per-target calls pass
// them by.
static bool belongsTo(const Node* node, const Node* target, bool recursive)
{
    for (; node; node = node->getParent()) {
        if (node == target)
            return true;
        if (!recursive)
            return false;
    }
    return false;
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    // Walks backwards because erasing shifts only the entries after i, which have been examined
    // already.
    for (size_t i = _listeners.size(); i-- > 0;) {
        EventListener* listener = _listeners[i];
        if (belongsTo(listener->_node, target, recursive)) {
            listener->_isRegistered = false;
            _listeners.erase(_listeners.begin() + static_cast<std::ptrdiff_t>(i));
            _removed.push_back(listener);
        }
    }
    if (_dispatchDepth == 0)
        releaseRemoved();
}

void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused)
{
    for (EventListener* listener : _listeners)
        if (belongsTo(listener->_node, target, recursive))
            listener->_paused = paused;
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, recursive, false);
}

void EventDispatcher::releaseRemoved()
{
    // Swap out first: a listener's destructor may release objects that remove further listeners.
    while (!_removed.empty()) {
        // Taking the entry off before releasing it keeps the list valid if that release appends
        // more; the loop then reaches those too.
        EventListener* listener = _removed.back();
        _removed.pop_back();
        listener->release();
    }
}

size_t EventDispatcher::listenerCount() const
{
    return _listeners.size();
}

void EventDispatcher::collect(const std::string& listenerID, std::vector<EventListener*>& out) const
{
    out.clear();
    for (EventListener* listener : _listeners)
        if (listener->getListenerID() == listenerID)
            out.push_back(listener);

    // Negative priorities come first, then node-bound listeners, then positive ones, ascending
    // within each fixed group: -5, -1, nodes, 1, 3.
    auto rank = [](const EventListener* l) { return l->_fixedPriority < 0 ? 0 : (l->_fixedPriority == 0 ? 1 : 2); };
    auto before = [&](const EventListener* a, const EventListener* b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        if (ra == 1)  // scene graph: drawn later means in front, so asked first
            return a->_node->getVisitOrder() > b->_node->getVisitOrder();
        return a->_fixedPriority < b->_fixedPriority;
    };
    // Insertion sort: stable like std::stable_sort, but without its temporary buffer, since a drag
    // dispatches every frame and the frame path allocates nothing. The lists are a few entries long.
    for (size_t i = 1; i < out.size(); ++i) {
        EventListener* listener = out[i];
        size_t j = i;
        // The comparison is strict, so equals keep their registration order: priorities 2, 1a, 1b
        // become 1a, 2, 1b and then 1a, 1b, 2.
        for (; j > 0 && before(listener, out[j - 1]); --j)
            out[j] = out[j - 1];
        out[j] = listener;
    }
}

// Asked just before each call rather than while collecting, so that a removal, pause or disabling
// by an earlier callback takes effect within the same dispatch.
static bool canReceive(const EventListener* listener)
{
    return listener->isRegistered() && listener->isEnabled() && !listener->isPaused();
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || !event)
        return;

    if (static_cast<size_t>(_dispatchDepth) >= _scratch.size())
        _scratch.emplace_back();
    std::vector<EventListener*>& listeners = _scratch[static_cast<size_t>(_dispatchDepth)];
    ++_dispatchDepth;

    if (event->getType() == Event::Type::TOUCH) {
        collect(EventListenerTouchOneByOne::LISTENER_ID, listeners);
        dispatchTouchEvent(static_cast<EventTouch*>(event), listeners);
    } else {
        auto* custom = static_cast<EventCustom*>(event);
        // The list is fixed here: a listener added by a callback first hears the next event.
        collect(custom->getEventName(), listeners);
        for (EventListener* listener : listeners) {
            if (canReceive(listener))
                static_cast<EventListenerCustom*>(listener)->onEvent(custom);
        }
    }

    listeners.clear();
    if (--_dispatchDepth == 0)
        releaseRemoved();
}

// BEGAN is offered from the front backwards, and a listener claims the touch by returning true.
// Later phases reach only listeners that hold a claim on that touch.
void EventDispatcher::dispatchTouchEvent(EventTouch* event, std::vector<EventListener*>& listeners)
{
    const EventTouch::EventCode code = event->getEventCode();
    for (Touch* touch : event->getTouches()) {
        for (EventListener* base : listeners) {
            if (!canReceive(base))
                continue;
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
            auto& claimed = listener->_claimedTouches;
            auto claim = std::find(claimed.begin(), claimed.end(), touch);
            bool isClaimed = false;

            if (code == EventTouch::EventCode::BEGAN) {
                if (listener->onTouchBegan && listener->onTouchBegan(touch, event)) {
                    // A listener removed during its own callback records no claim, yet the touch
                    // still counts as claimed for the swallow test below.
                    if (claim == claimed.end() && listener->isRegistered())
                        claimed.push_back(touch);
                    isClaimed = true;
                }
            } else if (claim != claimed.end()) {
                isClaimed = true;
                switch (code) {
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchMoved)
                        listener->onTouchMoved(touch, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    // Erased before the callback, which could change the claims through a nested
                    // dispatch and leave this iterator stale.
                    claimed.erase(claim);
                    if (listener->onTouchEnded)
                        listener->onTouchEnded(touch, event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    claimed.erase(claim);
                    if (listener->onTouchCancelled)
                        listener->onTouchCancelled(touch, event);
                    break;
                case EventTouch::EventCode::BEGAN:
                    break;
                }
            }

            // When a front listener swallows BEGAN, those behind it never get to claim the touch,
            // so its later phases pass them by as well.
            if (isClaimed && listener->isSwallowTouches())
                break;  // this touch goes to no further listener
        }
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName)
{
    // The event lives on the stack for this synchronous call, so listeners must not keep the
    // pointer.
    EventCustom event(eventName);
    dispatchEvent(&event);
}

} // namespace cocos2d
