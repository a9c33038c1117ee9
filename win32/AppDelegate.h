#pragma once

#include "platform/Application.h"

// The program's application object: the engine calls it to choose the framebuffer, to start the
// wallpaper, and when the view is minimised or restored.
class AppDelegate : public cocos2d::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override;

    bool launch() override;
    void enterBackground() override;
    void enterForeground() override;
    void setContextAttributes() override;
};
