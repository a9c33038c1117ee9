#pragma once

#include <chrono>
#include <string>

namespace cocos2d {

// What the engine asks of the program. The order of the operations is the order of the virtual table.
class ApplicationProtocol {
public:
    enum class Platform { OS_WINDOWS, OS_LINUX };
    enum class LanguageType { ENGLISH, CHINESE, FRENCH, GERMAN, ITALIAN, JAPANESE, KOREAN, RUSSIAN, SPANISH, PORTUGUESE, OTHER };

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
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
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

    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    std::string getVersion() override;
    bool openURL(const std::string& url) override;

private:
    static Application* s_sharedApplication;
    std::chrono::steady_clock::duration _animationInterval{0};
};

namespace platform {
// Sleeps until deadline without spinning. Windows' default 15.6 ms timer is too coarse for 60 Hz
// pacing, so the Windows side raises the timer resolution for the life of the run loop.
void sleepUntil(std::chrono::steady_clock::time_point deadline);
void beginFramePacing();
void endFramePacing();
} // namespace platform

} // namespace cocos2d
