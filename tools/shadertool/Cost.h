#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shadertool/ShaderBuild.h"

class Stage;

namespace shadertool {

// Frame times of a shader and of a solid-colour shader drawn side by side on one stage, in
// alternating blocks, each frame ended by glFinish.
struct Cost {
    double shaderMs = 0.0;  // median
    double solidMs = 0.0;   // median
    int frames = 0;         // timed frames of each
    double ratio() const { return solidMs > 0.0 ? shaderMs / solidMs : 0.0; }
};

// The reference every cost is measured against.
extern const char* const kSolidColourShader;

// Times two drawings side by side, in alternating blocks, as the wallpaper switches between them:
// draw(which, firstInBlock) draws one frame of drawing which (0 the solid colour, 1 the shader),
// ends it with glFinish and says how many ms that took. The first frames of each block pay for the
// switch and are not timed.
Cost alternateBlocks(int frames, const std::function<double(int which, bool firstInBlock)>& draw);

// The solid-colour reference, built like any wallpaper from a file of its own (written to the
// temporary folder and removed again).
BuildReport buildSolidColour();

// What the wallpaper's own choice of render scale settles on for a shader at this size, had its
// frames come at 60 a second: each step it goes to is drawn (frames timed as the wallpaper times
// them: the GPU's time where timer queries count, else each frame's own, up to its glFinish), and
// those frames are handed to a RenderScale on a clock of 1/60 s a frame, again and again, until
// it moves or holds through more than its hold.
struct ScaleChoice {
    struct Step {
        float scale = 1.0f;
        double totalMs = 0.0;   // medians
        double scaledMs = 0.0;  // the shader's own draw
    };
    std::vector<Step> steps;  // in the order visited; the last is where it settled
    bool gpuTime = false;     // the costs are timer queries' (else frames timed on the clock)
    double budgetMs = 0.0;
};

// The node must have built and be in no scene yet.
ScaleChoice chooseScale(Stage& stage, ShaderNode* shader, double startTime = 10.0);

// Both nodes must have built and be in no scene yet. frames timed frames of each; the clock starts at startTime and moves
// 1/60 s a frame, as the wallpaper's does at 60 fps.
Cost measureCost(Stage& stage, ShaderNode* shader, ShaderNode* solid, int frames, double startTime = 10.0);

} // namespace shadertool
