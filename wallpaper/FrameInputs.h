#pragma once

// Everything a frame hands a shader, in one record: the draw fills it once per frame (per
// monitor), and InputBindings turns it into each dialect's uniforms.

#include <ctime>

#include "math/Mat4.h"
#include "math/Size.h"
#include "math/Vec2.h"

struct CalendarDate {
    int year = 2000;
    int month = 0;  // from 0, as Shadertoy counts
    int day = 1;
    double seconds = 0.0;  // since midnight
};

// The local date at `start` plus `seconds`.
CalendarDate localDate(std::time_t start, double seconds);

struct PointerInput {
    cocos2d::Vec2 position;   // design points, origin lower left: the view's centre until a press
    cocos2d::Vec2 pressedAt;  // design points: where the left button last went down
    bool everPressed = false;
    bool down = false;
    bool pressedThisFrame = false;  // the button went down since the frame before
};

struct FrameInputs {
    float time = 0.0f;  // seconds, reduced by the loop period where the file declares one
    float delta = 1.0f / 60.0f;
    float frameRate = 60.0f;
    int frame = 0;
    CalendarDate date;
    cocos2d::Size pixels;  // the view's (or the target's) size in pixels
    cocos2d::Size design;  // the view's size in design points
    PointerInput pointer;
    cocos2d::Mat4 mvp;
    float channelResolution[4][3] = {};
};
