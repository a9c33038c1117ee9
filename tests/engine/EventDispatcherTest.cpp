/*
 * Checks which touch and custom listeners the dispatcher calls, and in what order. The fixture
 * installs a stub view, then takes the dispatcher and a retained scene; a case hangs nodes on the
 * scene, registers logging listeners through listen(), and sends touches through the view with
 * drag(). The callbacks append to one shared log, so comparing it with the expected list checks
 * order and absence together. A node's listeners hear nothing before scene->onEnter(), so cases
 * that expect touches call it before drag().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "StubView.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerTouch.h"

using namespace cocos2d;

namespace {

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = installStubView();
        dispatcher = Director::getInstance()->getEventDispatcher();
        scene = Scene::create();
        // Scene::create() returns an autoreleased object, so the fixture takes its own reference
        // and gives it back in TearDown().
        scene->retain();
    }
    void TearDown() override
    {
        scene->release();
        resetDirector();
    }

    // A touch listener for node that logs "name:phase" and claims when told to.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool claims, bool swallows)
    {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        // The lambdas copy name and claims but reach log through this, so a listener must not be
        // called once the fixture is gone. The value returned here is the claim: a listener
        // answering false gets no moved or ended.
        l->onTouchBegan = [=](Touch*, Event*) { log.push_back(name + ":began"); return claims; };
        l->onTouchMoved = [=](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [=](Touch*, Event*) { log.push_back(name + ":ended"); };
        dispatcher->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }

    Node* child()
    {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }

    void drag()
    {
        view->handleTouchBegin(10, 10);
        view->handleTouchMove(20, 20);
        view->handleTouchEnd(20, 20);
    }

    StubView* view = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

TEST_F(EventDispatcherTest, ListenersOfANodeOffStageArePausedUntilItEnters)
{
    Node* node = child();
    listen(node, "a", true, true);
    drag();
    // The listener is registered but its scene has not entered, so the whole drag passes it by.
    EXPECT_TRUE(log.empty());
    scene->onEnter();
    drag();
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
    log.clear();
    scene->onExit();
    drag();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, AClaimedSwallowedTouchReachesNoListenerBehind)
{
    Node* back = child();
    Node* front = child();
    scene->onEnter();
    scene->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);  // front is drawn last
    listen(back, "back", true, true);
    listen(front, "front", true, true);
    drag();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "front:moved", "front:ended"}));
}

TEST_F(EventDispatcherTest, UnclaimedOrUnswallowedTouchesGoOnToTheNextListener)
{
    Node* back = child();
    Node* front = child();
    scene->onEnter();
    scene->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    listen(back, "back", true, true);
    listen(front, "front", false, true);  // declines: sees only the began
    drag();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "back:began", "back:moved", "back:ended"}));

    log.clear();
    // Without this, front would keep its declining listener beside the new one and "front:began"
    // would be logged twice.
    dispatcher->removeEventListenersForTarget(front);
    listen(front, "front", true, false);  // claims without swallowing: both hear the touch
    drag();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "back:began", "front:moved", "back:moved", "front:ended",
                                             "back:ended"}));
}

TEST_F(EventDispatcherTest, ListenersGoAwayWithTheirNode)
{
    Node* node = child();
    listen(node, "a", true, true);
    // Counted after listen(), so it includes the listener that must vanish with the node.
    const size_t before = dispatcher->listenerCount();
    scene->removeChild(node);
    AutoreleasePool::getInstance()->clear();  // the creation reference: now nothing holds the node
    EXPECT_EQ(dispatcher->listenerCount(), before - 1);
}

TEST_F(EventDispatcherTest, AListenerRemovedDuringADispatchIsNotCalledAgain)
{
    int second = 0;
    EventListenerCustom* b = nullptr;
    // b is captured by reference because it is still null here; the lambda reads it when the event
    // arrives, after the assignment below.
    auto* a = EventListenerCustom::create("e", [&](EventCustom*) { dispatcher->removeEventListener(b); });
    b = EventListenerCustom::create("e", [&](EventCustom*) { ++second; });
    // Lower fixed priorities run first, so a (1) removes b (2) before its turn in the same
    // dispatch. In the opposite order second would already be 1.
    dispatcher->addEventListenerWithFixedPriority(a, 1);
    dispatcher->addEventListenerWithFixedPriority(b, 2);
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(second, 0);
}

} // namespace
