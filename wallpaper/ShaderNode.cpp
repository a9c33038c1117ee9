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
#include "wallpaper/SurfaceSet.h"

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

void ShaderNode::setUpFromFiles(const std::string& vertexPath, const std::string& fragmentPath)
{
    buildProgram(vertexPath, fragmentPath);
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
    loopPeriod = findLoopPeriod(fragmentSource).seconds;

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
    for (auto& quad : surfaceQuads)
        quad->command.setProgramState(programState);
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

static void fillQuad(CustomCommand& command, const Size& size)
{
    const float w = size.width, h = size.height;
    // Two triangles: (0,0) (W,0) (W,H) and (0,0) (0,H) (W,H).
    const float quad[12] = {0.0f, 0.0f, w, 0.0f, w, h, 0.0f, 0.0f, 0.0f, h, w, h};
    command.updateVertexBuffer(quad, sizeof quad);
}

void ShaderNode::fitToView()
{
    Director* director = Director::getInstance();
    const Size window = director->getWinSize();
    const Size frame = director->getOpenGLView() ? director->getOpenGLView()->getFrameSize() : Size();

    viewCentre = Vec2(window.width * 0.5f, window.height * 0.5f);
    screenSize = frame;
    setPosition(viewCentre);
    setContentSize(window);

    fillQuad(quadCommand, window);

    writeUniform(MOUSE, &viewCentre, 2 * sizeof(float));
    writeUniform(CENTER, &viewCentre, 2 * sizeof(float));
    writeUniform(RESOLUTION, &screenSize, 2 * sizeof(float));
    writeUniform(SCREEN_SIZE, &frame, 2 * sizeof(float));
}

CustomCommand* ShaderNode::commandForSurface(int index, const Size& designSize)
{
    const auto slot = static_cast<std::size_t>(index);
    while (surfaceQuads.size() <= slot) {
        auto quad = std::unique_ptr<SurfaceQuad>(new (std::nothrow) SurfaceQuad());
        if (!quad)
            return nullptr;
        quad->command.createVertexBuffer(2 * sizeof(float), 6, backend::BufferUsage::STATIC);
        quad->command.setProgramState(_programState);
        surfaceQuads.push_back(std::move(quad));
    }
    SurfaceQuad& quad = *surfaceQuads[slot];
    if (quad.fitted != designSize) {
        fillQuad(quad.command, designSize);
        quad.fitted = designSize;
    }
    return &quad.command;
}

void ShaderNode::writeSurfaceUniforms(const Surface& surface)
{
    writeUniform(MOUSE, &surface.pointer, 2 * sizeof(float));
    writeUniform(CENTER, &surface.centre, 2 * sizeof(float));
    writeUniform(RESOLUTION, &surface.pixelSize, 2 * sizeof(float));
    writeUniform(SCREEN_SIZE, &surface.pixelSize, 2 * sizeof(float));
}

void ShaderNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    CustomCommand* command = &quadCommand;
    if (const Surface* surface = SurfaceSet::drawing()) {
        command = commandForSurface(SurfaceSet::drawingIndex(), surface->designSize);
        if (!command)
            return;
        writeSurfaceUniforms(*surface);
    }
    const Mat4 projection = Director::getInstance()->getProjectionMatrix();
    const Mat4 mvp = projection * transform;
    writeUniform(MVP_MATRIX, mvp.m, sizeof mvp.m);

    const float t = elapsed;
    const float sinTime[4] = {t * 0.125f, t * 0.25f, t * 0.5f, std::sin(t)};
    const float cosTime[4] = {t * 0.125f, t * 0.25f, t * 0.5f, std::cos(t)};
    writeUniform(TIME, &elapsed, sizeof elapsed);
    writeUniform(SIN_TIME, sinTime, sizeof sinTime);
    writeUniform(COS_TIME, cosTime, sizeof cosTime);

    renderer->addCommand(command);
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

// With a surface per monitor the press belongs to the monitor whose view it happened in; that
// surface keeps it as its pointer and the node writes it before each of that surface's draws.
static void pointTo(const Vec2& point, Event* event)
{
    SurfaceSet* surfaces = SurfaceSet::attached();
    if (!surfaces || !event || event->getType() != Event::Type::TOUCH)
        return;
    if (Surface* surface = surfaces->find(static_cast<EventTouch*>(event)->getView()))
        surface->pointer = point;
}

bool ShaderNode::trackTouchStart(Touch* touch, Event* event)
{
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    writeUniform(MOUSE, &point, 2 * sizeof(float));
    pointTo(point, event);
    return true;
}

void ShaderNode::trackTouchMove(Touch* touch, Event* event)
{
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    writeUniform(MOUSE, &point, 2 * sizeof(float));
    pointTo(point, event);
}
