#pragma once

#include <chrono>

namespace cocos2d {

// What the engine asks of the program. The order of the operations is the order of the virtual table.
class ApplicationProtocol {
public:
    virtual ~ApplicationProtocol() = default;

    // Starts the program once the run loop begins; false ends the run at once with 1.
    virtual bool launch() = 0;
    // The view was minimised.
    virtual void enterBackground() = 0;
    // The view was restored.
    virtual void enterForeground() = 0;
    // The run loop's frame interval in seconds.
    virtual void setAnimationInterval(float interval) = 0;
    // Chooses the framebuffer attributes, before the view exists.
    virtual void setContextAttributes() {}
};

// The process's one application object and its run loop.
class Application : public ApplicationProtocol {
public:
    Application();   // registers this object as the instance
    ~Application() override;  // unregisters it

    static Application* getInstance();

    // Calls setContextAttributes and launch, then runs frames until the view should close.
    // Returns 1 when launch fails, 0 after a normal end.
    int run();

    void setAnimationInterval(float interval) override;
    float getAnimationInterval() const;

private:
    static Application* s_sharedApplication;
    std::chrono::steady_clock::duration _animationInterval{0};
};

} // namespace cocos2d
