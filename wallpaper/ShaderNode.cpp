#include "wallpaper/ShaderNode.h"

#include <cmath>
#include <new>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"
#include "wallpaper/LoopPeriod.h"
#include "wallpaper/LowestScale.h"

using namespace cocos2d;

const char* const ShaderNode::kUniformNames[SLOT_COUNT] = {
    "iResolution", "iTime", "iMouse", "iChannel0", "center", "u_MVPMatrix", "u_SinTime", "u_CosTime", "u_screenSize",
};

static int s_liveNodes = 0;

int ShaderNode::liveCount()
{
    return s_liveNodes;
}

ShaderNode* ShaderNode::fromShaderFiles(const std::string& vertexPath, const std::string& fragmentPath)
{
    auto* node = new (std::nothrow) ShaderNode();
    if (!node)
        return nullptr;
    node->setUpFromFiles(vertexPath, fragmentPath);
    node->autorelease();
    return node;
}

ShaderNode::ShaderNode()
{
    ++s_liveNodes;

    // Both listeners start paused (the node is not running yet) and go away with the node.
    auto* resized = EventListenerCustom::create(GLView::EVENT_WINDOW_RESIZED, [this](EventCustom*) { fitToView(); });
    _eventDispatcher->addEventListenerWithSceneGraphPriority(resized, this);

    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event* event) { return trackTouchStart(touch, event); };
    touches->onTouchMoved = [this](Touch* touch, Event* event) { trackTouchMove(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(touches, this);
}

ShaderNode::~ShaderNode()
{
    --s_liveNodes;
}

ShaderNode* ShaderNode::fromShaderText(const std::string& fragmentSource)
{
    auto* node = new (std::nothrow) ShaderNode();
    if (!node)
        return nullptr;
    node->buildProgramFromSources(std::string(positionVert), std::string(fragmentSource.c_str()));
    node->setUpQuad();
    node->autorelease();
    return node;
}

void ShaderNode::setUpFromFiles(const std::string& vertexPath, const std::string& fragmentPath)
{
    buildProgram(vertexPath, fragmentPath);
    setUpQuad();
}

void ShaderNode::setUpQuad()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));

    if (backend::ProgramState* state = getProgramState()) {
        backend::VertexLayout* layout = state->getVertexLayout();
        // Index 0 is not looked up: a_position is the built-in vertex program's only attribute.
        layout->setAttribute("a_position", 0, backend::VertexFormat::FLOAT2, 0, false);
        layout->setLayout(2 * sizeof(float));
    }
    quadCommand.createVertexBuffer(2 * sizeof(float), 6, backend::BufferUsage::STATIC);
    fitToView();
}

static std::string readSource(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files->getStringFromFile(files->fullPathForFilename(path));
    // The driver gets the text up to its first NUL, as a C string would end there.
    return std::string(text.c_str());
}

void ShaderNode::buildProgram(const std::string& vertexPath, const std::string& fragmentPath)
{
    const std::string fragmentSource = readSource(fragmentPath);
    const std::string vertexSource = vertexPath.empty() ? std::string(positionVert) : readSource(vertexPath);
    buildProgramFromSources(vertexSource, fragmentSource);
}

void ShaderNode::buildProgramFromSources(const std::string& vertexSource, const std::string& fragmentSource)
{
    loopPeriod = findLoopPeriod(fragmentSource).seconds;
    lowestScale = findLowestScale(fragmentSource).scale;

    backend::Program* program = backend::Device::getInstance()->newProgram(vertexSource, fragmentSource);
    backend::ProgramState* state = program ? new (std::nothrow) backend::ProgramState(program) : nullptr;
    setProgramState(state);
    safeRelease(state);
    safeRelease(program);
}

void ShaderNode::setProgramState(backend::ProgramState* programState)
{
    Node::setProgramState(programState);
    quadCommand.setProgramState(programState);
    lookUpUniforms();
}

void ShaderNode::lookUpUniforms()
{
    backend::ProgramState* state = getProgramState();
    if (!state)
        return;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        uniformSlots[slot] = state->getUniformLocation(kUniformNames[slot]);
}

void ShaderNode::writeUniform(Slot slot, const void* data, std::size_t size)
{
    if (_programState)
        _programState->setUniform(uniformSlots[slot], data, size);
}

void ShaderNode::fitToView()
{
    Director* director = Director::getInstance();
    const Size frame = director->getOpenGLView() ? director->getOpenGLView()->getFrameSize() : Size();
    fitTo(director->getWinSize(), frame);
}

void ShaderNode::fitTo(const Size& designSize, const Size& pixelSize)
{
    viewCentre = Vec2(designSize.width * 0.5f, designSize.height * 0.5f);
    screenSize = pixelSize;
    setPosition(viewCentre);
    setContentSize(designSize);

    const float w = designSize.width, h = designSize.height;
    // Two triangles: (0,0) (W,0) (W,H) and (0,0) (0,H) (W,H).
    const float quad[12] = {0.0f, 0.0f, w, 0.0f, w, h, 0.0f, 0.0f, 0.0f, h, w, h};
    quadCommand.updateVertexBuffer(quad, sizeof quad);

    writeUniform(MOUSE, &viewCentre, 2 * sizeof(float));
    writeUniform(CENTER, &viewCentre, 2 * sizeof(float));
    writeUniform(RESOLUTION, &screenSize, 2 * sizeof(float));
    writeUniform(SCREEN_SIZE, &pixelSize, 2 * sizeof(float));
}

void ShaderNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    const SurfaceFrame& frame = renderer->frame();
    // A monitor's node first meets its monitor here; the Director's own view tells its resizes.
    // The node's transform stays the identity through a refit: its position is always the
    // middle of its content size, with the anchor in the middle.
    if (frame.designSize != getContentSize() || frame.pixelSize != screenSize)
        fitTo(frame.designSize, frame.pixelSize);
    // The surface keeps the pointer (its last press or drag, the centre after a resize), so a
    // press on one monitor moves only that monitor's iMouse.
    writeUniform(MOUSE, &frame.pointer, 2 * sizeof(float));

    const Mat4 mvp = frame.projection * transform;
    writeUniform(MVP_MATRIX, mvp.m, sizeof mvp.m);

    const float t = elapsed;
    const float sinTime[4] = {t * 0.125f, t * 0.25f, t * 0.5f, std::sin(t)};
    const float cosTime[4] = {t * 0.125f, t * 0.25f, t * 0.5f, std::cos(t)};
    writeUniform(TIME, &elapsed, sizeof elapsed);
    writeUniform(SIN_TIME, sinTime, sizeof sinTime);
    writeUniform(COS_TIME, cosTime, sizeof cosTime);

    renderer->addCommand(&quadCommand);
}

void ShaderNode::update(float delta)
{
    // A double holds a 1/60 s step exactly enough for centuries; the float the shader reads is
    // then always the nearest float to the true time, or to its place in the loop.
    clockSeconds += static_cast<double>(delta);
    elapsed = static_cast<float>(loopPeriod > 0.0 ? std::fmod(clockSeconds, loopPeriod) : clockSeconds);
}

void ShaderNode::onEnter()
{
    Node::onEnter();
    scheduleUpdateWithPriority(0);
}

void ShaderNode::onExit()
{
    Node::onExit();
    unscheduleUpdate();
}

bool ShaderNode::trackTouchStart(Touch* touch, Event*)
{
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    writeUniform(MOUSE, &point, 2 * sizeof(float));
    return true;
}

void ShaderNode::trackTouchMove(Touch* touch, Event*)
{
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    writeUniform(MOUSE, &point, 2 * sizeof(float));
}
