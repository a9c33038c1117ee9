#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "StubView.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "renderer/Renderer.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperSession.h"

using cocos2d::Size;
using cocos2d::Vec2;
using Clock = WallpaperSession::Clock;

namespace {

// Remembers the surfaces it was drawn on, from the frame its draw is handed.
class RecordingNode : public cocos2d::Node {
public:
    static RecordingNode* create()
    {
        auto* node = new RecordingNode();
        node->autorelease();
        return node;
    }
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4&, uint32_t) override
    {
        drawnOn.push_back(renderer->frame().surfaceId);
    }
    std::vector<uint32_t> drawnOn;
};

cocos2d::Scene* sceneWith(cocos2d::Node* node)
{
    auto* scene = cocos2d::Scene::create();
    scene->addChild(node);
    return scene;
}

// Two monitors, 1920 x 1080 and 1280 x 1024, each a stub view of its own beside the Director's
// own 960 x 640 one, drawn by the Director through the session, each with a node of its own.
class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        director = cocos2d::Director::getInstance();
        own = installStubView();
        first = StubView::create(1920.0f, 1080.0f);
        second = StubView::create(1280.0f, 1024.0f);
        ids[0] = session.addMonitor(first, "DP-1");
        ids[1] = session.addMonitor(second, "DP-2");
        session.attach();
        for (int i = 0; i < 2; ++i) {
            nodes[i] = ShaderNode::fromShaderFiles("", "Shaders/Solid_Bubbles.fsh");
            session.showScene(ids[i], sceneWith(nodes[i]));
        }
        director->mainLoop();
    }
    void TearDown() override
    {
        session.detach();
        resetDirector();
    }

    MonitorStatus statusOf(MonitorId id, Clock::time_point now = Clock::now()) const
    {
        for (const MonitorStatus& s : session.status(now))
            if (s.id == id)
                return s;
        ADD_FAILURE() << "no monitor " << id;
        return MonitorStatus{};
    }

    cocos2d::Director* director = nullptr;
    StubView* own = nullptr;
    StubView* first = nullptr;
    StubView* second = nullptr;
    WallpaperSession session;
    MonitorId ids[2] = {};
    ShaderNode* nodes[2] = {};
};

TEST_F(Session, EachMonitorGetsItsOwnSizesWithDesignHeight320)
{
    struct Expected {
        int pixelWidth, pixelHeight, designWidth, designHeight;
        Vec2 centre;
    };
    const Expected expected[] = {
        {1920, 1080, 569, 320, {284.5f, 160.0f}},
        {1280, 1024, 400, 320, {200.0f, 160.0f}},
    };
    const StubView* views[] = {first, second};
    for (std::size_t i = 0; i < 2; ++i) {
        const MonitorStatus s = statusOf(ids[i]);
        EXPECT_EQ(s.pixelWidth, expected[i].pixelWidth) << i;
        EXPECT_EQ(s.pixelHeight, expected[i].pixelHeight) << i;
        EXPECT_EQ(s.designWidth, expected[i].designWidth) << i;
        EXPECT_EQ(s.designHeight, expected[i].designHeight) << i;
        EXPECT_EQ(views[i]->getPointer(), expected[i].centre) << i;
        EXPECT_EQ(nodes[i]->getViewCentre(), expected[i].centre) << i << ": fitted at its first draw";
    }
}

TEST_F(Session, PausedMonitorsAreNotPresentedAndTheOthersAre)
{
    struct Step {
        unsigned firstPaused, secondPaused;  // PauseReason bits
        int firstSwaps, secondSwaps;         // after the step's frame
    };
    const unsigned covered = static_cast<unsigned>(PauseReason::Covered);
    const unsigned minimised = static_cast<unsigned>(PauseReason::Minimised);
    const unsigned noFrame = static_cast<unsigned>(PauseReason::NoFrameDue);
    // SetUp drew one frame into each.
    const Step steps[] = {
        {0, 0, 2, 2},
        {covered, 0, 2, 3},
        {covered, minimised, 2, 3},
        {covered | noFrame, minimised, 2, 3},
        {noFrame, minimised, 2, 3},  // one reason ended, another holds
        {0, minimised, 3, 3},
        {0, 0, 4, 4},
    };
    const PauseReason reasons[] = {PauseReason::NotVisible, PauseReason::Covered, PauseReason::Minimised,
                                   PauseReason::AwaitingHost, PauseReason::NoFrameDue};
    for (const Step& step : steps) {
        for (PauseReason reason : reasons) {
            session.setPaused(ids[0], reason, (step.firstPaused & static_cast<unsigned>(reason)) != 0);
            session.setPaused(ids[1], reason, (step.secondPaused & static_cast<unsigned>(reason)) != 0);
        }
        director->mainLoop();
        EXPECT_EQ(first->swaps, step.firstSwaps);
        EXPECT_EQ(second->swaps, step.secondSwaps);
        EXPECT_EQ(statusOf(ids[1]).framesDrawn, static_cast<uint64_t>(step.secondSwaps));
    }
    // The Director's own view is not a monitor here: frames go to the monitors only.
    EXPECT_EQ(own->swaps, 0);
}

TEST_F(Session, OneClockTickPerFrameWhateverTheNumberOfMonitors)
{
    director->mainLoop();
    const float before[2] = {nodes[0]->getElapsed(), nodes[1]->getElapsed()};
    const unsigned int framesBefore = director->getTotalFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    director->mainLoop();
    EXPECT_EQ(director->getTotalFrames(), framesBefore + 1);
    for (int i = 0; i < 2; ++i) {
        const float step = nodes[i]->getElapsed() - before[i];
        EXPECT_GT(step, 0.015f) << i;
        EXPECT_FLOAT_EQ(step, director->getDeltaTime()) << i << ": added once, not once per monitor";
    }
}

TEST_F(Session, PausedTimeIsNotCountedByTheClock)
{
    director->mainLoop();
    session.setPaused(ids[0], PauseReason::Covered, true);
    session.setPaused(ids[1], PauseReason::AwaitingHost, true);  // pauses as covering does
    const float before = nodes[0]->getElapsed();
    const unsigned int framesBefore = director->getTotalFrames();
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        director->mainLoop();
    }
    EXPECT_EQ(nodes[0]->getElapsed(), before);
    EXPECT_EQ(director->getTotalFrames(), framesBefore);

    // Work due at once still runs between polls (a view made again, a new monitor layout);
    // a delay counts drawn time, so it waits.
    int dueNow = 0, delayed = 0;
    director->getScheduler()->schedule([&](float) { ++dueNow; }, this, 0.0f, 0, 0.0f, false, "dueNow");
    director->getScheduler()->schedule([&](float) { ++delayed; }, this, 0.0f, 0, 0.01f, false, "delayed");
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        director->mainLoop();
    }
    EXPECT_EQ(dueNow, 1);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(nodes[0]->getElapsed(), before);

    session.setPaused(ids[1], PauseReason::AwaitingHost, false);
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);  // as a restore from minimised
    EXPECT_EQ(nodes[0]->getElapsed(), before);
    EXPECT_EQ(director->getTotalFrames(), framesBefore + 1);
}

TEST_F(Session, AResizePutsThatMonitorsPointerBackAtItsCentre)
{
    first->handleTouchBegin(10.0f, 20.0f);
    first->handleTouchEnd(10.0f, 20.0f);
    second->handleTouchBegin(30.0f, 40.0f);
    second->handleTouchEnd(30.0f, 40.0f);
    const Vec2 pressed = first->getPointer();
    session.resizeMonitor(ids[1], 1024.0f, 768.0f);
    director->mainLoop();
    EXPECT_EQ(first->getPointer(), pressed);
    EXPECT_EQ(statusOf(ids[1]).designWidth, 427);
    EXPECT_EQ(second->getPointer(), Vec2(213.5f, 160.0f));
    EXPECT_EQ(nodes[1]->getViewCentre(), Vec2(213.5f, 160.0f)) << "refitted at its next draw";
    EXPECT_EQ(nodes[1]->getContentSize(), Size(427.0f, 320.0f));
}

TEST_F(Session, APressMovesOnlyThePressedMonitorsPointer)
{
    // Frame pixels, origin top-left: the top-left corner of the second monitor is (0, 320) in points.
    second->handleTouchBegin(0.0f, 0.0f);
    second->handleTouchEnd(0.0f, 0.0f);
    EXPECT_EQ(first->getPointer(), Vec2(284.5f, 160.0f));
    EXPECT_EQ(second->getPointer(), Vec2(0.0f, 320.0f));
}

TEST_F(Session, EachMonitorDrawsItsOwnSceneOnly)
{
    RecordingNode* recorders[2] = {RecordingNode::create(), RecordingNode::create()};
    recorders[0]->retain();
    recorders[1]->retain();
    session.showScene(ids[0], sceneWith(recorders[0]));
    session.showScene(ids[1], sceneWith(recorders[1]));
    EXPECT_FALSE(recorders[1]->isRunning()) << "on stage from the next frame's switch";
    director->mainLoop();
    EXPECT_TRUE(recorders[1]->isRunning());
    director->mainLoop();
    EXPECT_EQ(recorders[0]->drawnOn, std::vector<uint32_t>({ids[0], ids[0]}));
    EXPECT_EQ(recorders[1]->drawnOn, std::vector<uint32_t>({ids[1], ids[1]}));

    // A blank monitor: its scene leaves the stage and is let go, the other goes on.
    session.showScene(ids[1], nullptr);
    director->mainLoop();
    EXPECT_FALSE(recorders[1]->isRunning());
    cocos2d::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(recorders[1]->getReferenceCount(), 1u);
    EXPECT_EQ(recorders[0]->drawnOn.size(), 3u);
    EXPECT_EQ(recorders[1]->drawnOn.size(), 2u);
    EXPECT_EQ(second->swaps, 4) << "still presented, with the clear colour";
    recorders[0]->release();
    recorders[1]->release();
}

TEST_F(Session, AChoiceSwitchesOnlyItsMonitorAtTheNextFrameAndFreesTheOldNode)
{
    const int live = ShaderNode::liveCount();
    EXPECT_TRUE(session.show(8, ids[1]));
    EXPECT_TRUE(session.show(6, ids[1]));  // before the switch: only this one is shown
    EXPECT_EQ(ShaderNode::liveCount(), live + 2) << "the choices wait for the frame";
    director->mainLoop();
    EXPECT_EQ(ShaderNode::liveCount(), live) << "the old node and the dropped choice are gone";
    EXPECT_EQ(statusOf(ids[0]).wallpaper, -1) << "a scene of the test's own";
    EXPECT_EQ(statusOf(ids[1]).wallpaper, 6);
    EXPECT_TRUE(nodes[0]->isRunning()) << "the other monitor keeps its node";

    struct Refused {
        int32_t wallpaper;
        MonitorId monitor;
    };
    for (const Refused& r : {Refused{9, ids[0]}, Refused{-1, kAllMonitors}, Refused{3, 999}}) {
        EXPECT_FALSE(session.show(r.wallpaper, r.monitor)) << r.wallpaper << " on " << r.monitor;
        director->mainLoop();
        EXPECT_EQ(statusOf(ids[1]).wallpaper, 6);
        EXPECT_EQ(ShaderNode::liveCount(), live);
    }
}

TEST_F(Session, EveryMonitorAndEveryLaterOneShowsTheChoiceForAll)
{
    EXPECT_EQ(session.shownOnAll(), -1);
    EXPECT_TRUE(session.show(5));
    director->mainLoop();
    const MonitorId third = session.addMonitor(StubView::create(800.0f, 600.0f), "DP-3");
    director->mainLoop();
    for (MonitorId id : {ids[0], ids[1], third})
        EXPECT_EQ(statusOf(id).wallpaper, 5) << id;
    EXPECT_EQ(session.shownOnAll(), 5);
    EXPECT_EQ(session.find("DP-3"), third);
    EXPECT_EQ(session.find("DP-9"), 0u);
}

TEST_F(Session, AMonitorsWallpaperGoesWithItAndItsIdIsNeverReused)
{
    const int live = ShaderNode::liveCount();
    session.removeMonitor(ids[0]);
    EXPECT_EQ(ShaderNode::liveCount(), live - 1);
    EXPECT_EQ(session.monitorCount(), 1u);
    const MonitorId again = session.addMonitor(StubView::create(1920.0f, 1080.0f), "DP-1");
    EXPECT_GT(again, ids[1]);
    const int swaps = second->swaps;
    director->mainLoop();
    EXPECT_EQ(second->swaps, swaps + 1) << "the other monitor goes on";
    EXPECT_TRUE(nodes[1]->isRunning());
}

TEST_F(Session, AFrameAwaitedOnlyBrieflyIsNotAPause)
{
    session.setPaused(ids[0], PauseReason::NoFrameDue, true);
    const Clock::time_point asked = Clock::now();
    struct Case {
        std::chrono::milliseconds later;
        bool drawing;
    };
    for (const Case& c : {Case{std::chrono::milliseconds(0), true}, Case{std::chrono::milliseconds(200), true},
                          Case{std::chrono::milliseconds(300), false}}) {
        const MonitorStatus s = statusOf(ids[0], asked + c.later);
        EXPECT_EQ(s.drawing(), c.drawing) << c.later.count() << " ms";
        EXPECT_EQ(s.pausedFor(PauseReason::NoFrameDue), !c.drawing) << c.later.count() << " ms";
    }
    session.setPaused(ids[0], PauseReason::Covered, true);
    EXPECT_TRUE(statusOf(ids[0], asked).pausedFor(PauseReason::Covered)) << "any other reason is a pause at once";
}

TEST_F(Session, MonitorsPacedOnTheirOwnGridsShareOneFrame)
{
    // The session's own pacing, as the Linux loop uses it: each monitor due a sixtieth of a
    // second after its last frame, the due ones drawn together in one Director frame.
    const Clock::time_point t0 = Clock::now() + std::chrono::seconds(1);
    const auto ms = [t0](double m) {
        return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(m));
    };
    struct Step {
        double at;           // ms after t0
        bool secondWaits;    // NoFrameDue on the second monitor
        int firstSwaps, secondSwaps;
        long long waitUs;    // what the loop may sleep afterwards; -1 for no limit
    };
    const Step steps[] = {
        {0.0, false, 2, 2, 16667},    // both due at once (SetUp drew one frame each)
        {10.0, false, 2, 2, 6667},    // too early for either
        {16.7, true, 3, 2, 16633},    // the first is due, the second waits for its compositor
        {20.0, false, 3, 3, 13333},   // the second's callback came: it is drawn, and stays on its grid
        {40.0, false, 4, 4, 10000},   // a little late: the next steps are still at 50.0
        {200.0, false, 5, 5, 16667},  // after a stall both grids start again from now
    };
    for (const Step& step : steps) {
        session.setPaused(ids[1], PauseReason::NoFrameDue, step.secondWaits);
        session.drawDueMonitors(ms(step.at));
        EXPECT_EQ(first->swaps, step.firstSwaps) << step.at;
        EXPECT_EQ(second->swaps, step.secondSwaps) << step.at;
        EXPECT_NEAR(static_cast<double>(session.microsecondsUntilDue(ms(step.at))), static_cast<double>(step.waitUs), 2.0)
            << step.at;
    }
    session.setPaused(ids[0], PauseReason::Covered, true);
    session.setPaused(ids[1], PauseReason::NoFrameDue, true);
    EXPECT_FALSE(session.drawDueMonitors(ms(300.0)));
    EXPECT_EQ(session.microsecondsUntilDue(ms(300.0)), -1) << "asleep until a backend reports";
}

TEST_F(Session, ThePowersFrameRatePacesEveryMonitorAtOnceAndShowsInStatus)
{
    const Clock::time_point t0 = Clock::now() + std::chrono::seconds(1);
    const auto ms = [t0](double m) {
        return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(m));
    };
    struct Step {
        double at;      // ms after t0
        int frameRate;  // set just before
        int firstSwaps;
        long long waitUs;
    };
    const Step steps[] = {
        {0.0, 30, 2, 33333},     // on battery: a frame every thirtieth of a second
        {20.0, 30, 2, 13333},
        {33.4, 15, 2, 33267},    // the saver came on before it was due: a fifteenth after the last
        {66.7, 15, 3, 66633},    // on the grid of 66.7 ms steps
        {80.0, 60, 3, 3333},     // plugged in: due a sixtieth after the last (83.3), not a fifteenth
        {83.4, 60, 4, 16600},
    };
    for (const Step& step : steps) {
        session.setFrameRate(step.frameRate);
        session.drawDueMonitors(ms(step.at));
        EXPECT_EQ(first->swaps, step.firstSwaps) << step.at;
        EXPECT_NEAR(static_cast<double>(session.microsecondsUntilDue(ms(step.at))), static_cast<double>(step.waitUs), 2.0)
            << step.at;
        EXPECT_EQ(statusOf(ids[0]).frameRate, step.frameRate) << step.at;
    }
}

// game.exe's run loop paces every monitor at once, by the Director's animation interval.
class PacedApplication : public cocos2d::Application {
public:
    bool launch() override { return true; }
    void enterBackground() override {}
    void enterForeground() override {}
};

TEST_F(Session, ThePowersFrameRateIsTheRunLoopsIntervalToo)
{
    PacedApplication application;
    for (int framesPerSecond : {30, 15, 60}) {
        session.setFrameRate(framesPerSecond);
        EXPECT_NEAR(application.getAnimationInterval(), 1.0 / framesPerSecond, 1e-6) << framesPerSecond;
    }
}

TEST_F(Session, AFixedScaleHoldsThroughASwitchAndStatusSaysIt)
{
    EXPECT_EQ(statusOf(ids[0]).scale, 1.0f);
    session.fixScale(ids[0], 0.5f);
    session.show(0, ids[0]);
    director->mainLoop();
    EXPECT_EQ(statusOf(ids[0]).scale, 0.5f);
    EXPECT_EQ(statusOf(ids[1]).scale, 1.0f) << "each monitor has a scale of its own";
    session.fixScale(ids[0], 0.0f);
    EXPECT_EQ(statusOf(ids[0]).scale, 1.0f) << "chosen by the frames' cost again, from 1";
}

// The Director's own view as a monitor (the Windows program's first view, a Stage's): it shows
// the Director's running scene, switched with replaceScene.
TEST(SessionOnTheDirectorsView, AChoiceIsTheDirectorsSceneSwitch)
{
    cocos2d::Director* director = cocos2d::Director::getInstance();
    StubView* own = installStubView();
    {
        WallpaperSession session;
        const MonitorId id = session.addMonitor(own, "first");
        session.attach();
        selectWallpaper(4);
        cocos2d::Scene* pending = director->getNextScene();
        ASSERT_NE(pending, nullptr) << "handed to replaceScene";
        EXPECT_EQ(director->getRunningScene(), nullptr);
        director->mainLoop();
        EXPECT_EQ(director->getRunningScene(), pending);
        EXPECT_EQ(own->swaps, 1);
        EXPECT_EQ(session.status()[0].wallpaper, 4);
        EXPECT_EQ(session.status()[0].id, id);
        session.detach();
    }
    resetDirector();
}

} // namespace
