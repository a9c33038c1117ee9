/*
 * Drives the Director one frame at a time against a stub view and checks the order in which scenes
 * enter, draw, exit and die. Scenes append their events to a shared journal, and comparing it
 * whole catches wrong order as well as missing or extra events. Tests clear it midway to look at a
 * single step. The Director is a singleton, so the fixture resets it after each test. The last two
 * tests work without the fixture, on the state after the end and on the autorelease pool alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "StubView.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"

using namespace cocos2d;

namespace {

// Emptied in SetUp because scenes destroyed while a test is torn down still write to it.
std::vector<std::string> journal;

// A scene that writes its life into the journal.
class JournalScene : public Scene {
public:
    // The pool takes over the reference from new, so the caller owns nothing: a scene the Director
    // has not retained dies when the pool drains.
    static JournalScene* create(const std::string& name)
    {
        auto* scene = new JournalScene(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~JournalScene() override { journal.push_back(name + ":destroyed"); }
    // These overrides run the base version first, so an entry means the base step has already
    // finished.
    void onEnter() override
    {
        Scene::onEnter();
        journal.push_back(name + ":enter");
    }
    void onExit() override
    {
        Scene::onExit();
        journal.push_back(name + ":exit");
    }
    void cleanup() override
    {
        Scene::cleanup();
        journal.push_back(name + ":cleanup");
    }
    void visit(Renderer* renderer, const Mat4& t, uint32_t flags) override
    {
        Scene::visit(renderer, t, flags);
        journal.push_back(name + ":drawn");
    }

private:
    explicit JournalScene(std::string n) : name(std::move(n)) {}
    std::string name;
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        view = installStubView();
        director = Director::getInstance();
    }
    void TearDown() override { resetDirector(); }

    // One run-loop frame, with the pool drained as the Director does.
    void frame() { director->mainLoop(); }

    // Borrowed pointers, for which the fixture holds no reference. A test that looks at the view
    // after the end has to retain it beforehand.
    StubView* view = nullptr;
    Director* director = nullptr;
};

TEST_F(DirectorTest, FirstSceneIsPendingUntilTheFirstFrameThenRunsAndIsDrawnThatFrame)
{
    director->replaceScene(JournalScene::create("a"));
    // replaceScene only notes the scene; the switch belongs to the frame.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(director->isAnimating()) << "the first scene starts the animation";
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"a:enter", "a:drawn"}));
    EXPECT_EQ(director->getSceneStackSize(), 1u);
}

TEST_F(DirectorTest, ReplacingSwitchesAtTheNextFrameAndDestroysTheOldScene)
{
    director->replaceScene(JournalScene::create("a"));
    frame();
    journal.clear();
    director->replaceScene(JournalScene::create("b"));
    EXPECT_TRUE(journal.empty()) << "nothing happens before the frame";
    frame();
    // The old scene is completely gone before the new one enters. It dies at once because the
    // first frame's drain already took the pool's reference.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:exit", "a:cleanup", "a:destroyed", "b:enter", "b:drawn"}));
    EXPECT_EQ(director->getSceneStackSize(), 1u);
}

TEST_F(DirectorTest, APendingSceneReplacedBeforeItIsShownIsDroppedUndrawn)
{
    director->replaceScene(JournalScene::create("a"));
    frame();
    journal.clear();
    director->replaceScene(JournalScene::create("b"));
    director->replaceScene(JournalScene::create("c"));
    // b never entered, so it gets cleanup without an exit.
    EXPECT_EQ(journal, (std::vector<std::string>{"b:cleanup"}));
    frame();
    // b outlives the switch only in the autorelease pool, which drains at the end of the frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"b:cleanup", "a:exit", "a:cleanup", "a:destroyed", "c:enter", "c:drawn",
                                                 "b:destroyed"}));
}

TEST_F(DirectorTest, TheSameSceneHandedTwiceIsOneSwitch)
{
    director->replaceScene(JournalScene::create("a"));
    frame();
    Scene* b = JournalScene::create("b");
    director->replaceScene(b);
    // Handing over the scene that is already pending must not treat it as replaced and clean it
    // up.
    director->replaceScene(b);
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    // The pool's own reference went with the drain at the end of the frame.
    EXPECT_EQ(b->getReferenceCount(), 2u) << "one from the stack, one as running scene";
}

TEST_F(DirectorTest, AStoppedDirectorNeitherDrawsNorTicksNorDrainsThePool)
{
    director->replaceScene(JournalScene::create("a"));
    frame();
    int ticks = 0;
    director->getScheduler()->schedulePerFrame([&](float) { ++ticks; }, this, 0, false);
    director->stopAnimation();
    Scene* kept = JournalScene::create("orphan");  // only the pool holds it
    journal.clear();
    const int swaps = view->swaps;
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(view->swaps, swaps);
    // A drained pool would have left "orphan:destroyed" here, and a drawn frame "a:drawn".
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(kept));
    // The callback refers to the local ticks, so it must be removed before the test returns; this
    // is the key it was scheduled under.
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(DirectorTest, StartingAgainGivesAFirstDeltaOfZero)
{
    director->replaceScene(JournalScene::create("a"));
    frame();
    std::vector<float> deltas;
    director->getScheduler()->schedulePerFrame([&](float dt) { deltas.push_back(dt); }, this, 0, false);
    director->stopAnimation();
    frame();
    director->startAnimation();
    frame();
    frame();
    // The frame run while stopped delivers no delta, leaving the two after the restart. The first
    // must be zero and not the time spent stopped.
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[0], 0.0f);
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(DirectorTest, FrameOrderIsPollThenUpdateThenSwitchThenDraw)
{
    director->replaceScene(JournalScene::create("a"));
    view->onPoll = [] { journal.push_back("poll"); };
    director->getScheduler()->schedulePerFrame([](float) { journal.push_back("update"); }, this, 0, false);
    frame();
    // The update comes before a:enter, so scheduled callbacks run ahead of the switch even in a
    // scene's first frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"poll", "update", "a:enter", "a:drawn"}));
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(DirectorTest, EndingGivesTheRunningSceneItsExitAndReleasesItAndTheView)
{
    director->replaceScene(JournalScene::create("a"));
    frame();
    // Keeps the view alive past the Director's release, so that ended and the count can still be
    // read.
    view->retain();
    journal.clear();
    director->end();
    director->mainLoop();
    EXPECT_EQ(journal, (std::vector<std::string>{"a:exit", "a:cleanup", "a:destroyed"}));
    EXPECT_TRUE(view->ended);
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
}

TEST(DirectorEnd, ANodeMadeAfterTheEndStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is an assert";
#else
    installStubView();
    resetDirector();
    // The death happens in a child process, so this one carries on with its state unchanged.
    EXPECT_DEATH(Node::create(), "a node made after the Director ended");
    // Asking for the Director on purpose starts a fresh one, and nodes may follow.
    Director::getInstance();
    EXPECT_FALSE(Director::hasEnded());
    EXPECT_NE(Node::create(), nullptr);
    // No frame follows to drain the pool, so the node made above is released here.
    AutoreleasePool::getInstance()->clear();
#endif
}

TEST(AutoreleasePool, DrainingReleasesEachObjectOnceAndKeepsRetainedOnes)
{
    struct Counted : Ref {
        explicit Counted(int* d) : destroyed(d) {}
        ~Counted() override { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    auto* dropped = new Counted(&destroyed);
    auto* kept = new Counted(&destroyed);
    dropped->autorelease();
    kept->autorelease();
    // kept now has two references and dropped has one. The drain takes one from each, which
    // destroys dropped and leaves kept with one.
    kept->retain();
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    // The pool forgets what it has released, or the next drain would take away a reference it does
    // not own.
    EXPECT_FALSE(AutoreleasePool::getInstance()->contains(kept));
    kept->release();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
