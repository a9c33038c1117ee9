/*
 * Checks how one Director loop serves two stub monitors of different sizes. Each test starts after
 * a first frame has gone to both surfaces, changes a surface's flags, view or scene, runs mainLoop
 * again, and reads swap counts, pointers, the node's clock or the recorded surface indices.
 * Pausing, pointer and scene belong to a surface, while the frame count and delta time are the
 * Director's and shared. Sleeps of 20 ms make elapsed time large enough to measure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "StubView.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/SurfaceSet.h"

using cocos2d::Size;
using cocos2d::Vec2;

namespace {

// Remembers the surfaces it was drawn into.
class RecordingNode : public cocos2d::Node {
public:
    // The node comes back autoreleased, so a test that reads it after it has left its scene must
    // retain it first.
    static RecordingNode* create()
    {
        auto* node = new RecordingNode();
        node->autorelease();
        return node;
    }
    void draw(cocos2d::Renderer*, const cocos2d::Mat4&, uint32_t) override
    {
        // One entry per draw call, in drawing order, so the vector shows both which surfaces were
        // drawn and how often.
        drawnOn.push_back(cocos2d::Director::getInstance()->getDrawingSurface());
    }
    std::vector<int> drawnOn;
};

// The scene is autoreleased and holds its own reference to the node through addChild.
cocos2d::Scene* sceneWith(cocos2d::Node* node)
{
    auto* scene = cocos2d::Scene::create();
    scene->addChild(node);
    return scene;
}

// Two monitors, 1920 x 1080 and 1280 x 1024, each a stub view of its own, drawn by the Director
// through a SurfaceSet, with the wallpaper's node on stage.
class SurfaceDrawing : public ::testing::Test {
protected:
    // The order of the add calls fixes the indices: first is surface 0 and second is surface 1.
    // replaceScene only takes effect in the next mainLoop, so the closing frame puts the node on
    // stage and leaves both swap counts at 1.
    void SetUp() override
    {
        director = cocos2d::Director::getInstance();
        installStubView();
        first = StubView::create(1920.0f, 1080.0f);
        second = StubView::create(1280.0f, 1024.0f);
        surfaces.add(first);
        surfaces.add(second);
        surfaces.attach();
        node = ShaderNode::fromShaderFiles("", "Shaders/Solid_Bubbles.fsh");
        auto* scene = cocos2d::Scene::create();
        scene->addChild(node);
        director->replaceScene(scene);
        director->mainLoop();
    }
    void TearDown() override
    {
        // The surfaces are detached and emptied while the Director is still set up; only then is
        // it reset.
        surfaces.detach();
        surfaces.clear();
        resetDirector();
    }

    cocos2d::Director* director = nullptr;
    StubView* first = nullptr;
    StubView* second = nullptr;
    SurfaceSet surfaces;
    ShaderNode* node = nullptr;
};

TEST_F(SurfaceDrawing, EachMonitorGetsItsOwnSizesWithDesignHeight320)
{
    struct Expected {
        Size pixels, design;
        Vec2 centre;
    };
    // Design width follows the aspect ratio at height 320 and is a whole number: 1920 * 320 / 1080
    // = 568.9 becomes 569, and 1280 * 320 / 1024 is exactly 400. The centre is half the design
    // size, so it may end in .5.
    const Expected expected[] = {
        {{1920.0f, 1080.0f}, {569.0f, 320.0f}, {284.5f, 160.0f}},
        {{1280.0f, 1024.0f}, {400.0f, 320.0f}, {200.0f, 160.0f}},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const Surface& s = surfaces.at(i);
        EXPECT_EQ(s.pixelSize, expected[i].pixels) << i;
        EXPECT_EQ(s.designSize, expected[i].design) << i;
        EXPECT_EQ(s.centre, expected[i].centre) << i;
        // With no press yet, the pointer rests at the centre.
        EXPECT_EQ(s.pointer, expected[i].centre) << i;
    }
}

TEST_F(SurfaceDrawing, PausedSurfacesAreNotPresentedAndTheOthersAre)
{
    // Swap counts add up over the steps. In the third step both surfaces are paused and neither
    // count moves; in the fourth only the first goes from 2 to 3.
    struct Step {
        bool firstHidden, secondMinimised;
        int firstSwaps, secondSwaps;  // after the step's frame
    };
    // SetUp drew one frame into each.
    const Step steps[] = {
        {false, false, 2, 2},
        {true, false, 2, 3},
        {true, true, 2, 3},
        {false, true, 3, 3},
        {false, false, 4, 4},
    };
    for (const Step& step : steps) {
        // Both flags are set in every step, so no pause is left over from the step before.
        surfaces.at(0).hidden = step.firstHidden;
        surfaces.at(1).minimised = step.secondMinimised;
        director->mainLoop();
        EXPECT_EQ(first->swaps, step.firstSwaps);
        EXPECT_EQ(second->swaps, step.secondSwaps);
    }
    // The Director's own view is not a surface here: frames go to the surfaces only.
    auto* own = static_cast<StubView*>(director->getOpenGLView());
    EXPECT_EQ(own->swaps, 0);
}

TEST_F(SurfaceDrawing, OneClockTickPerFrameWhateverTheNumberOfSurfaces)
{
    // This frame resets the time mark, so the step measured below spans the sleep and not the work
    // of SetUp.
    director->mainLoop();
    const float before = node->getElapsed();
    const unsigned int framesBefore = director->getTotalFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    director->mainLoop();
    const float step = node->getElapsed() - before;
    EXPECT_EQ(director->getTotalFrames(), framesBefore + 1);
    // The bound lies a little under the 20 ms slept; there is no upper bound, because a busy
    // machine may sleep longer.
    EXPECT_GT(step, 0.015f);
    EXPECT_FLOAT_EQ(step, director->getDeltaTime());  // added once, not once per surface
}

TEST_F(SurfaceDrawing, HiddenTimeIsNotCountedByTheClock)
{
    director->mainLoop();
    // Both surfaces must be paused for the clock to stop; with one still showing, frames would go
    // on.
    surfaces.at(0).hidden = true;
    surfaces.at(1).awaitingHost = true;  // pauses as hiding does
    const float before = node->getElapsed();
    const unsigned int framesBefore = director->getTotalFrames();
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        director->mainLoop();
    }
    // Exact equality holds because no time at all is added, not merely little.
    EXPECT_EQ(node->getElapsed(), before);
    EXPECT_EQ(director->getTotalFrames(), framesBefore);

    // Work due at once still runs between polls (a view made again, a new monitor layout);
    // a delay counts drawn time, so it waits.
    int dueNow = 0, delayed = 0;
    // Interval 0 with repeat 0 means a single run, so three polls leave dueNow at 1. The other
    // callback waits for 0.01 s, less than one of the sleeps, and would fire if the paused time
    // counted.
    director->getScheduler()->schedule([&](float) { ++dueNow; }, this, 0.0f, 0, 0.0f, false, "dueNow");
    director->getScheduler()->schedule([&](float) { ++delayed; }, this, 0.0f, 0, 0.01f, false, "delayed");
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        director->mainLoop();
    }
    EXPECT_EQ(dueNow, 1);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(node->getElapsed(), before);

    // One surface showing again is enough to restart frames; surface 0 stays hidden. The six
    // sleeps, at least 120 ms, must not arrive as one large step, so the first delta is 0.
    surfaces.at(1).awaitingHost = false;
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);  // as a restore from minimised
    EXPECT_EQ(node->getElapsed(), before);
    EXPECT_EQ(director->getTotalFrames(), framesBefore + 1);
}

TEST_F(SurfaceDrawing, AResizePutsThatMonitorsPointerBackAtItsCentre)
{
    surfaces.at(0).pointer = Vec2(10.0f, 20.0f);
    surfaces.at(1).pointer = Vec2(30.0f, 40.0f);
    // 1024 * 320 / 768 = 426.7 becomes a design width of 427, which puts the new centre at 213.5.
    // Surface 0 keeps its pointer because its view did not change.
    second->handleFrameResize(1024.0f, 768.0f);
    director->mainLoop();
    EXPECT_EQ(surfaces.at(0).pointer, Vec2(10.0f, 20.0f));
    EXPECT_EQ(surfaces.at(1).designSize, Size(427.0f, 320.0f));
    EXPECT_EQ(surfaces.at(1).pointer, Vec2(213.5f, 160.0f));
}

TEST_F(SurfaceDrawing, APressMovesOnlyThePressedMonitorsPointer)
{
    // Frame pixels, origin top-left: the top-left corner of the second monitor is (0, 320) in points.
    second->handleTouchBegin(0.0f, 0.0f);
    // The release does not send the pointer back: it stays where the press put it.
    second->handleTouchEnd(0.0f, 0.0f);
    EXPECT_EQ(surfaces.at(0).pointer, Vec2(284.5f, 160.0f));
    EXPECT_EQ(surfaces.at(1).pointer, Vec2(0.0f, 320.0f));
}

TEST_F(SurfaceDrawing, AMonitorWithAWallpaperOfItsOwnShowsOnlyThat)
{
    RecordingNode* shared = RecordingNode::create();
    director->getRunningScene()->addChild(shared);
    RecordingNode* own = RecordingNode::create();
    // The test's own reference keeps the node readable once its scene has gone.
    own->retain();
    surfaces.setScene(1, sceneWith(own));
    EXPECT_TRUE(own->isRunning());

    director->mainLoop();
    // The shared node is in the running scene, which surface 1 no longer shows, so it is drawn
    // once, on 0.
    EXPECT_EQ(shared->drawnOn, std::vector<int>({0}));
    EXPECT_EQ(own->drawnOn, std::vector<int>({1}));

    // Back to the running scene: the monitor's own leaves the stage and is let go.
    surfaces.setScene(1, nullptr);
    EXPECT_FALSE(own->isRunning());
    // Emptying the pool drops the references left by the create calls, so the count of 1 is the
    // test's own retain.
    cocos2d::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(own->getReferenceCount(), 1u);
    director->mainLoop();
    // The second frame adds 0 and then 1, as both monitors show the running scene again.
    EXPECT_EQ(shared->drawnOn, std::vector<int>({0, 0, 1}));
    EXPECT_EQ(own->drawnOn, std::vector<int>({1}));
    own->release();
}

TEST_F(SurfaceDrawing, AMonitorsOwnWallpaperKeepsTimeAndGoesWithTheMonitor)
{
    // Counted relative to the nodes already alive, since the fixture has one of its own.
    const int live = ShaderNode::liveCount();
    ShaderNode* own = ShaderNode::fromShaderFiles("", "Shaders/Mandelbrot.fsh");
    surfaces.setScene(0, sceneWith(own));
    director->mainLoop();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    director->mainLoop();
    EXPECT_GT(own->getElapsed(), 0.015f);
    EXPECT_EQ(ShaderNode::liveCount(), live + 1);

    // The test holds no reference to own, so it must not be used after this line; only the live
    // count tells that it was destroyed.
    surfaces.remove(0);
    cocos2d::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(ShaderNode::liveCount(), live);
}

} // namespace
