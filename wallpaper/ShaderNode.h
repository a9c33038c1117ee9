#pragma once

#include <cstdint>
#include <string>

#include "2d/Node.h"
#include "math/Size.h"
#include "math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/backend/Types.h"

namespace cocos2d {
class Event;
class Touch;
}

// A full-view rectangle coloured by a fragment shader read from a file. It feeds the shader its
// clock, the view's sizes, its transform and the pointer, and draws six vertices every frame.
//
// A node is drawn on one surface (each monitor shows a node of its own; nodes of the same file
// share its program): the draw reads the surface from the renderer's frame, and a node handed a
// surface of other sizes than it was fitted to fits itself to that surface first.
class ShaderNode : public cocos2d::Node {
public:
    // The uniforms the node writes, in slot order.
    enum Slot { RESOLUTION, TIME, MOUSE, CHANNEL0, CENTER, MVP_MATRIX, SIN_TIME, COS_TIME, SCREEN_SIZE, SLOT_COUNT };
    static const char* const kUniformNames[SLOT_COUNT];

    // An empty vertex path selects the built-in vertex program. Returns an autoreleased node, or
    // null when there is no memory for one. A missing or broken shader still gives a node.
    static ShaderNode* fromShaderFiles(const std::string& vertexPath, const std::string& fragmentPath);
    // A user's file of our own dialect, read already (it was looked at before it was read): built
    // with the built-in vertex program and drawn as the nine are.
    static ShaderNode* fromShaderText(const std::string& fragmentSource);

    ~ShaderNode() override;

    void onEnter() override;
    void onExit() override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;
    void update(float delta) override;
    void setProgramState(cocos2d::backend::ProgramState* programState) override;
    // A press and a drag move iMouse; the release and a cancel leave it where it was.
    virtual bool trackTouchStart(cocos2d::Touch* touch, cocos2d::Event* event);
    virtual void trackTouchMove(cocos2d::Touch* touch, cocos2d::Event* event);

    void setUpFromFiles(const std::string& vertexPath, const std::string& fragmentPath);
    void buildProgram(const std::string& vertexPath, const std::string& fragmentPath);
    void lookUpUniforms();
    // Fits the quad, the node and the size uniforms to the Director's current window size and
    // view: at set-up, and when the Director's own view is resized.
    void fitToView();

    // Read access for tests and tools.
    float getElapsed() const { return elapsed; }
    // The loop period the fragment file declares, in seconds; 0 when it declares none.
    double getLoopPeriod() const { return loopPeriod; }
    // The lowest render scale at which its picture stays as it is, as the file declares it (or
    // the default): the floor of its monitor's scale.
    float getLowestScale() const { return lowestScale; }
    const cocos2d::Vec2& getViewCentre() const { return viewCentre; }
    const cocos2d::backend::UniformLocation& getUniformSlot(Slot slot) const { return uniformSlots[slot]; }

    // Live nodes in the process, for leak checks.
    static int liveCount();

protected:
    ShaderNode();

    cocos2d::Vec2 viewCentre;
    cocos2d::Size screenSize;
    // The clock as the shader sees it. It is rounded from clockSeconds rather than summed itself:
    // a float sum of 1/60 s steps drifts after hours and stops advancing at 2^19 s (six days).
    float elapsed = 0.0f;
    cocos2d::CustomCommand quadCommand;
    cocos2d::backend::UniformLocation uniformSlots[SLOT_COUNT];
    double clockSeconds = 0.0;
    // When the file declares a loop period the shader sees clockSeconds modulo it, so iTime keeps
    // its fine steps for good; a file without one sees the plain clock.
    double loopPeriod = 0.0;
    float lowestScale = 1.0f;

private:
    // The anchor, the vertex layout, the quad and the fit: what set-up does once the program is built.
    void setUpQuad();
    void buildProgramFromSources(const std::string& vertexSource, const std::string& fragmentSource);
    void writeUniform(Slot slot, const void* data, std::size_t size);
    // The quad, the node and the size uniforms for a surface of these sizes.
    void fitTo(const cocos2d::Size& designSize, const cocos2d::Size& pixelSize);
};
