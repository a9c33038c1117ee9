#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"

using namespace cocos2d;
using namespace cocos2d::backend;

namespace {

// A program with a uniform table given by the test: the uniform buffer's rules without a GPU.
class StandInProgram final : public Program {
public:
    // The empty sources are never compiled; the table and the size passed in are what a
    // ProgramState sees.
    StandInProgram(std::vector<std::pair<std::string, UniformInfo>> uniforms, uint32_t bufferSize)
        : Program("", ""), _uniforms(std::move(uniforms)), _bufferSize(bufferSize)
    {
    }

    UniformLocation getUniformLocation(const std::string& name) const override
    {
        for (const auto& u : _uniforms) {
            if (u.first == name)
                return UniformLocation{u.second.location, u.second.offset, ShaderStage::VERTEX_AND_FRAGMENT};
        }
        // An unknown name gives a default location, which setUniform() must accept and ignore.
        return UniformLocation();
    }
    const std::vector<std::pair<std::string, UniformInfo>>& getActiveUniforms() const override { return _uniforms; }
    uint32_t getUniformBufferSize() const override { return _bufferSize; }

private:
    std::vector<std::pair<std::string, UniformInfo>> _uniforms;
    uint32_t _bufferSize;
};

// An offset of -1 with size 0 describes a uniform that takes no room in the buffer, as a sampler
// does.
UniformInfo info(int32_t location, int32_t offset, uint32_t size, uint32_t glType, bool sampler = false)
{
    UniformInfo i;
    i.location = location;
    i.offset = offset;
    i.size = size;
    i.glType = glType;
    i.isSampler = sampler;
    return i;
}

// iResolution vec2 at 0, iTime float at 8, a sampler without storage, and iMouse declared as a
// float, deliberately last so that an unclamped 8-byte write runs off the end of the buffer.
StandInProgram* makeProgram()
{
    // The storage is packed without gaps: bytes 0-7, 8-11 and 12-15, which gives the 16 passed as
    // buffer size. The caller owns the reference from new and must release it.
    return new StandInProgram({{"iResolution", info(3, 0, 8, GL_FLOAT_VEC2)},
                               {"iTime", info(5, 8, 4, GL_FLOAT)},
                               {"iChannel0", info(6, -1, 0, GL_SAMPLER_2D, true)},
                               {"iMouse", info(9, 12, 4, GL_FLOAT)}},
                              16);
}

std::vector<float> floatsOf(const std::vector<unsigned char>& bytes)
{
    // Copying the bytes avoids reading floats through a pointer to unsigned char. Bytes beyond the
    // last whole float are dropped.
    std::vector<float> f(bytes.size() / sizeof(float));
    std::memcpy(f.data(), bytes.data(), f.size() * sizeof(float));
    return f;
}

TEST(ProgramStateTest, RetainsProgramAndStartsZeroFilled)
{
    StandInProgram* program = makeProgram();
    auto* state = new ProgramState(program);
    // One reference is the test's and one the state's; releasing the state must give back exactly
    // its own.
    EXPECT_EQ(program->getReferenceCount(), 2u);
    EXPECT_EQ(state->getUniformBuffer(), std::vector<unsigned char>(16, 0));
    state->release();
    EXPECT_EQ(program->getReferenceCount(), 1u);
    program->release();
}

TEST(ProgramStateTest, WritesLandAtTheirStorageAndNeverBeyondIt)
{
    const float four[4] = {640.0f, 480.0f, 7.0f, 9.0f};
    const float* two = four;
    const float one[1] = {2.5f};
    struct Case {
        const char* what;
        UniformLocation location;
        const float* data;
        std::size_t bytes;
        std::vector<float> expected;  // the whole buffer afterwards
    };
    StandInProgram* program = makeProgram();
    // A write is cut to the size of its uniform: iMouse starts at byte 12 and holds 4 bytes, so
    // only 640 of the 8 bytes arrives, in the last float. Location 42 is in no entry, so nothing
    // is written even though its offset 0 would be valid. Location 5 is iTime, so the value goes
    // to byte 8, the third float, whatever offset the caller gives.
    const Case cases[] = {
        {"vec2 at its offset", program->getUniformLocation("iResolution"), two, 8, {640, 480, 0, 0}},
        {"float after it", program->getUniformLocation("iTime"), one, 4, {0, 0, 2.5f, 0}},
        {"8 bytes into a float: clamped", program->getUniformLocation("iMouse"), two, 8, {0, 0, 0, 640}},
        {"16 bytes into a vec2: clamped", program->getUniformLocation("iResolution"), four, 16, {640, 480, 0, 0}},
        {"short write into a vec2", program->getUniformLocation("iResolution"), one, 4, {2.5f, 0, 0, 0}},
        {"absent name", program->getUniformLocation("center"), two, 8, {0, 0, 0, 0}},
        {"sampler has no storage", program->getUniformLocation("iChannel0"), two, 8, {0, 0, 0, 0}},
        {"location of another program", UniformLocation{42, 0, ShaderStage::VERTEX_AND_FRAGMENT}, two, 8, {0, 0, 0, 0}},
        // The table's offset is the one used: a forged offset cannot aim a write elsewhere.
        {"forged offset", UniformLocation{5, 1000, ShaderStage::VERTEX_AND_FRAGMENT}, one, 4, {0, 0, 2.5f, 0}},
        {"null data", program->getUniformLocation("iTime"), nullptr, 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state per case starts from zeros, so the expected list shows a stray write
        // anywhere in the buffer.
        auto* state = new ProgramState(program);
        state->setUniform(c.location, c.data, c.bytes);
        EXPECT_EQ(floatsOf(state->getUniformBuffer()), c.expected);
        state->release();
    }
    program->release();
}

TEST(ProgramStateTest, LaterWritesReplaceOnlyTheirOwnUniform)
{
    StandInProgram* program = makeProgram();
    auto* state = new ProgramState(program);
    const float size[2] = {1920.0f, 1080.0f};
    const float t0 = 1.0f;
    const float t1 = 2.0f;
    state->setUniform(state->getUniformLocation("iResolution"), size, sizeof size);
    state->setUniform(state->getUniformLocation("iTime"), &t0, sizeof t0);
    state->setUniform(state->getUniformLocation("iTime"), &t1, sizeof t1);
    // iTime holds the second value, 2, while iResolution keeps what was written before it and
    // iMouse stays zero.
    EXPECT_EQ(floatsOf(state->getUniformBuffer()), (std::vector<float>{1920, 1080, 2, 0}));
    state->release();
    program->release();
}

// The engine's logic runs with no GPU: nothing here may touch GL.
TEST(NoGLBackendTest, ObjectsWorkWithoutAContext)
{
    // The rest holds only while no test in this process has loaded the GL functions, so the case
    // stops here otherwise.
    ASSERT_FALSE(gl::isLoaded());
    const int programsBefore = ProgramGL::liveProgramCount();
    const int buffersBefore = Buffer::liveBufferCount();

    Program* program = Device::getInstance()->newProgram("void main() {}", "void main() {}");
    ASSERT_NE(program, nullptr);
    // Without GL the program exists as an object with handle 0, and it is not counted among the
    // live ones.
    EXPECT_EQ(static_cast<ProgramGL*>(program)->getHandle(), 0u);
    EXPECT_EQ(ProgramGL::liveProgramCount(), programsBefore);
    EXPECT_TRUE(program->getActiveUniforms().empty());
    const UniformLocation absent = program->getUniformLocation("u_MVPMatrix");
    EXPECT_EQ(absent.location, -1);
    EXPECT_EQ(absent.offset, -1);

    auto* state = new ProgramState(program);
    // The state holds its own reference, so the program outlives this release and the calls on
    // state below stay valid.
    program->release();
    EXPECT_TRUE(state->getUniformBuffer().empty());
    const float t = 1.0f;
    // With no active uniforms the buffer is empty, so neither an absent location nor applying the
    // state may touch any storage.
    state->setUniform(absent, &t, sizeof t);
    state->applyUniforms();

    {
        // The inner scope destroys the command, and its vertex buffer with it, before the count is
        // checked again at the end.
        CustomCommand command;
        command.createVertexBuffer(8, 6, BufferUsage::STATIC);
        command.createVertexBuffer(8, 6, BufferUsage::STATIC);  // the first one is released
        // Two creations add only one live buffer. Its size is 8 bytes per vertex times 6 vertices,
        // the 48 checked below.
        EXPECT_EQ(Buffer::liveBufferCount(), buffersBefore + 1);
        EXPECT_EQ(command.getVertexDrawCount(), 6u);
        ASSERT_NE(command.getVertexBuffer(), nullptr);
        EXPECT_EQ(command.getVertexBuffer()->getHandle(), 0u);
        EXPECT_EQ(command.getVertexBuffer()->getSize(), 48u);

        // 64 bytes into a 48-byte buffer: clamped to its capacity.
        std::vector<float> quad(16, 3.0f);
        command.updateVertexBuffer(quad.data(), quad.size() * sizeof(float));
        // 48 bytes hold 12 floats, so 12 of the 16 values are kept.
        EXPECT_EQ(floatsOf(command.getVertexBuffer()->getData()), std::vector<float>(12, 3.0f));

        command.setProgramState(state);
        // Declared after the command, so it is destroyed first and its queue never outlives the
        // command it points to.
        Renderer renderer;
        EXPECT_FALSE(renderer.isGLReady());
        renderer.addCommand(&command);
        // The same command queued twice counts as two entries; the queue does not merge them.
        renderer.addCommand(&command);
        EXPECT_EQ(renderer.queuedCommandCount(), 2u);
        renderer.render();
        // render() empties the queue even when GL is not ready, so commands do not pile up from
        // frame to frame.
        EXPECT_EQ(renderer.queuedCommandCount(), 0u);
    }
    EXPECT_EQ(Buffer::liveBufferCount(), buffersBefore);
    state->release();
}

} // namespace
