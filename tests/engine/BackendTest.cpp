/*
 * Builds GLSL programs through the Device, writes uniforms into a ProgramState's byte buffer,
 * draws one quad over the view and reads pixels back to see what reached the shader. Tests that
 * need no picture stop earlier and inspect the active uniforms, the buffer bytes or the text
 * printed by the build. Program and buffer counts are static, so tests compare them with a value
 * taken at their own start. References are held in smart pointers that release instead of delete,
 * which lets a test end one holder's share at a chosen moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GLContext.h"
#include "math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"

using namespace cocos2d;
using namespace cocos2d::backend;

namespace {

// Compared with the whole captured output, so the trailing space counts and any extra text fails
// the test.
const char* const linkFailureLine =
    "cocos2d: ERROR: cocos2d::backend::ProgramGL::compileProgram: failed to link program ";

// Gives up one reference instead of deleting, so the object lives on while a ProgramState or
// another Owned still holds it. unique_ptr does not call this for a null pointer.
struct Releaser {
    void operator()(Ref* object) const { object->release(); }
};
// Takes over a reference the caller already has and does not retain. Two Owned may hold the same
// pointer only if each stands for a reference of its own, as when newProgram returns a shared
// program twice.
template <typename T>
using Owned = std::unique_ptr<T, Releaser>;

struct Built {
    Owned<ProgramGL> program;
    std::string output;  // what the build wrote to standard output
};

// Captures standard output just around newProgram, so messages from failing assertions stay out of
// the result. GoogleTest allows one stdout capture at a time, so build must not be called inside
// another. A failed build still yields a program object, with handle 0, and callers that need a
// linked one check the handle first.
Built build(const std::string& vertex, const std::string& fragment)
{
    testing::internal::CaptureStdout();
    // The cast below is unchecked and relies on the device handing out ProgramGL objects.
    Program* program = Device::getInstance()->newProgram(vertex, fragment);
    std::string output = testing::internal::GetCapturedStdout();
    return {Owned<ProgramGL>(static_cast<ProgramGL*>(program)), output};
}

// Declarations are pasted in as they are and need their own semicolons, while colour is a bare
// expression. No #version line is added, so desktop GLSL applies its 1.10 rules, which have no
// implicit int-to-float conversion.
std::string fragmentWith(const std::string& declarations, const std::string& colour)
{
    return declarations + "\nvoid main()\n{\n    gl_FragColor = " + colour + ";\n}\n";
}

// The element type comes from the literals: {0.5f} gives the four bytes of a float and {200} those
// of an int. A list mixing the two does not compile. Bytes keep the host's order, just as
// setUniform receives them.
template <typename T>
std::vector<unsigned char> bytesOf(std::initializer_list<T> values)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Matches the exact name and returns null when the program has no such active uniform. The pointer
// leads into the program's own container, so use it only while the program is held.
const UniformInfo* findUniform(const Program& program, const std::string& name)
{
    for (const auto& u : program.getActiveUniforms()) {
        if (u.first == name)
            return &u.second;
    }
    return nullptr;
}

// Adds an initialised Renderer to the GL context of the base fixture, plus helpers for a drawable
// state and a single frame.
class BackendTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the renderer touches GL.
        if (IsSkipped() || HasFatalFailure())
            return;
        renderer.init();
        ASSERT_TRUE(renderer.isGLReady());
        // Matches the projection in makeState, so quad coordinates and the coordinates given to
        // readPixel are both view pixels.
        renderer.setViewport(Rect{0, 0, float(viewSize), float(viewSize)});
    }

    // The program state a wallpaper node sets up: a_position from two floats, and a projection
    // that maps the view's pixels onto clip space.
    Owned<ProgramState> makeState(Program* program)
    {
        Owned<ProgramState> state(new ProgramState(program));
        state->getVertexLayout()->setAttribute("a_position", 0, VertexFormat::FLOAT2, 0, false);
        // The stride of 8 bytes must equal the vertex size used in drawFrame. The shader reads a
        // vec4, and GL fills the two components not supplied with z = 0 and w = 1.
        state->getVertexLayout()->setLayout(2 * sizeof(float));
        // x = 0 maps to -1, viewSize / 2 to 0 and viewSize to 1, and likewise for y.
        const Mat4 projection = Mat4::orthographic(0, float(viewSize), 0, float(viewSize), -1, 1);
        // Tests also call this with a program that failed to link. The location is then -1 and the
        // buffer empty, so this write must have no effect.
        state->setUniform(state->getUniformLocation("u_MVPMatrix"), projection.m, sizeof projection.m);
        return state;
    }

    // One frame of the two-triangle quad over the whole view; nothing is swapped.
    void drawFrame(ProgramState* state)
    {
        const float s = float(viewSize);
        // The triangles share the diagonal from (0,0) to (s,s) but wind in opposite directions, so
        // with face culling enabled half of the quad would vanish.
        const float quad[12] = {0, 0, s, 0, s, s, 0, 0, 0, s, s, s};
        CustomCommand command;
        // Six vertices of 8 bytes make 48, exactly the size of the quad array uploaded next.
        command.createVertexBuffer(2 * sizeof(float), 6, BufferUsage::STATIC);
        command.updateVertexBuffer(quad, sizeof quad);
        command.setProgramState(state);
        // The queue is given the address of a local, so render() has to run before this function
        // returns.
        renderer.addCommand(&command);
        renderer.render();
        // An entry left behind would point at a command that is about to go out of scope.
        EXPECT_EQ(renderer.queuedCommandCount(), 0u);
    }

    Renderer renderer;
};

// Allows two steps per channel because drivers round to 8 bits differently: 0.5 is 127.5 and may
// be stored as 127 or 128. Alpha is not compared.
void expectColour(const std::array<unsigned char, 4>& rgba, const std::array<int, 3>& rgb)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rgba[i], rgb[i], 2) << "channel " << i;
}

TEST_F(BackendTest, BuiltinVertexProgramLinksWithAFragment)
{
    EXPECT_EQ(std::strlen(positionVert), 228u);
    EXPECT_STREQ(positionVert,
                 "\n\nattribute vec4 a_position;\n\n#ifdef GL_ES\nvarying lowp vec4 v_position;\n#else\n"
                 "varying vec4 v_position;\n#endif\n\nuniform mat4 u_MVPMatrix;\n\nvoid main()\n{\n"
                 "    gl_Position = u_MVPMatrix * a_position;\n    v_position = a_position;\n}\n");

    const int before = ProgramGL::liveProgramCount();
    // The fragment declares v_position with the type the vertex stage writes, as linking requires,
    // and reads it so that the two stages really are joined.
    Built built = build(positionVert, fragmentWith("varying vec4 v_position;", "v_position / 64.0"));
    EXPECT_NE(built.program->getHandle(), 0u);
    EXPECT_EQ(built.output, "");
    EXPECT_EQ(ProgramGL::liveProgramCount(), before + 1);
    const UniformInfo* mvp = findUniform(*built.program, "u_MVPMatrix");
    ASSERT_NE(mvp, nullptr);
    EXPECT_EQ(mvp->glType, unsigned(GL_FLOAT_MAT4));
    // Sixteen floats of 4 bytes.
    EXPECT_EQ(mvp->size, 64u);
}

// Compile failures are silent; a link failure writes exactly one line, without a line feed.
TEST_F(BackendTest, FailedBuildsLeaveAnEmptyProgram)
{
    // Compiles on its own but writes no varying, so a fragment that reads v_uv fails at the link
    // and not before.
    const std::string simpleVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
    struct Case {
        const char* what;
        std::string vertex;
        std::string fragment;
        std::string output;
    };
    // The first three fail while compiling one stage and expect no output. In the last two both
    // stages compile: a prototype without a body and an unmatched varying are found only when the
    // stages are joined, hence the link line.
    const Case cases[] = {
        {"fragment with an implicit int-to-float", positionVert, fragmentWith("float level = 1;", "vec4(level)"), ""},
        {"fragment with a syntax error", positionVert, "void main() { gl_FragColor = vec4(1.0) }\n", ""},
        {"vertex that does not compile", "void main() { gl_Position = 1.0; }\n", fragmentWith("", "vec4(1.0)"), ""},
        {"function declared but never defined", positionVert,
         fragmentWith("uniform float iTime;\nfloat shade(float t);", "vec4(shade(iTime))"), linkFailureLine},
        {"varying the vertex stage lacks", simpleVertex,
         fragmentWith("uniform float iTime;\nvarying vec2 v_uv;", "vec4(v_uv, iTime, 1.0)"), linkFailureLine},
    };
    const int before = ProgramGL::liveProgramCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Built built = build(c.vertex, c.fragment);
        // Failure shows in the handle, not in a null pointer.
        ASSERT_NE(built.program, nullptr);
        EXPECT_EQ(built.output, c.output);
        EXPECT_EQ(built.program->getHandle(), 0u);
        // The failed program object is still held here, yet it does not count as live.
        EXPECT_EQ(ProgramGL::liveProgramCount(), before);
        EXPECT_TRUE(built.program->getActiveUniforms().empty());
        EXPECT_EQ(built.program->getUniformBufferSize(), 0u);
        // Both names occur in the sources of some cases, but without a link there are no active
        // uniforms to find, so lookups give -1 for location and offset alike.
        for (const char* name : {"u_MVPMatrix", "iTime"}) {
            const UniformLocation location = built.program->getUniformLocation(name);
            EXPECT_EQ(location.location, -1) << name;
            EXPECT_EQ(location.offset, -1) << name;
            EXPECT_EQ(location.shaderStage, ShaderStage::VERTEX_AND_FRAGMENT) << name;
        }
        // A state can be built on a failed program, and has no bytes to store.
        Owned<ProgramState> state(new ProgramState(built.program.get()));
        EXPECT_TRUE(state->getUniformBuffer().empty());
    }
}

// The wallpaper interface, an array, a matrix, a sampler and a declared-but-unused uniform.
const std::string layoutFragment = fragmentWith(
    "uniform vec2 iResolution;\nuniform float iTime;\nuniform vec4 u_SinTime;\nuniform mat3 tint;\n"
    "uniform float weights[3];\nuniform sampler2D iChannel0;\nuniform vec2 unused;",
    "texture2D(iChannel0, gl_FragCoord.xy / iResolution) * u_SinTime * iTime"
    " + vec4(tint[1] * (weights[0] + weights[1] + weights[2]), 1.0)");

// Storage is packed tightly by byte size: 64 + 8 + 4 + 16 + 36 + 12 = 140. A mat3 takes nine
// floats, 36 bytes, with no padding of its columns. GL decides the order in which active uniforms
// are listed, so the test does not expect particular offsets.
TEST_F(BackendTest, UniformStorageIsZeroFilledAndPackedForActiveUniforms)
{
    Built built = build(positionVert, layoutFragment);
    ASSERT_NE(built.program->getHandle(), 0u);

    // size is the bytes of the whole uniform and count its array elements, so three floats give 12
    // and 3. GL reports such an array as weights[0], but here it must be found under the bare
    // name.
    struct Expected {
        const char* name;
        unsigned glType;
        uint32_t size;
        int32_t count;
    };
    const Expected expected[] = {
        {"u_MVPMatrix", GL_FLOAT_MAT4, 64, 1}, {"iResolution", GL_FLOAT_VEC2, 8, 1},
        {"iTime", GL_FLOAT, 4, 1},            {"u_SinTime", GL_FLOAT_VEC4, 16, 1},
        {"tint", GL_FLOAT_MAT3, 36, 1},       {"weights", GL_FLOAT, 12, 3},
    };
    std::vector<std::pair<int32_t, uint32_t>> spans;  // offset, size
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const UniformInfo* info = findUniform(*built.program, e.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->glType, e.glType);
        EXPECT_EQ(info->size, e.size);
        EXPECT_EQ(info->count, e.count);
        EXPECT_FALSE(info->isSampler);
        const UniformLocation location = built.program->getUniformLocation(e.name);
        EXPECT_EQ(location.location, info->location);
        EXPECT_GE(location.location, 0);
        EXPECT_EQ(location.offset, info->offset);
        spans.emplace_back(info->offset, info->size);
    }

    // Consecutive storage from 0, no gaps, no overlaps, nothing more.
    std::sort(spans.begin(), spans.end());
    // Each span has to start where the one before ended. If the 64-byte matrix comes first, the
    // next offset must be 64; a gap or an overlap breaks the equality at that span.
    uint32_t next = 0;
    for (const auto& span : spans) {
        EXPECT_EQ(uint32_t(span.first), next);
        next += span.second;
    }
    EXPECT_EQ(built.program->getUniformBufferSize(), 140u);
    EXPECT_EQ(next, 140u);
    EXPECT_EQ(built.program->getActiveUniforms().size(), 7u);  // the six above and the sampler

    const UniformInfo* sampler = findUniform(*built.program, "iChannel0");
    ASSERT_NE(sampler, nullptr);
    EXPECT_TRUE(sampler->isSampler);
    // Samplers take no room in the buffer, but still need a valid location.
    EXPECT_EQ(sampler->size, 0u);
    EXPECT_TRUE(built.program->getUniformLocation("iChannel0").isValid());

    // "unused" is declared, but the shader never reads it, so it is not active. "weights[1]" names
    // an element, and lookup knows only the array as a whole.
    for (const char* absent : {"unused", "iMouse", "center", "", "weights[1]"}) {
        const UniformLocation location = built.program->getUniformLocation(absent);
        EXPECT_EQ(location.location, -1) << absent;
        EXPECT_EQ(location.offset, -1) << absent;
    }

    Owned<ProgramState> state(new ProgramState(built.program.get()));
    EXPECT_EQ(state->getUniformBuffer(), std::vector<unsigned char>(140, 0));
}

// The entire buffer is compared, so a byte that strays into a neighbouring uniform fails the test
// as surely as one that is missing.
TEST_F(BackendTest, WritesLandAtTheirOffsetOnly)
{
    Built built = build(positionVert, layoutFragment);
    ASSERT_NE(built.program->getHandle(), 0u);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        // How many of the given bytes should arrive, counted from the first one.
        std::size_t expectedBytes;
    };
    const Case cases[] = {
        {"iResolution", bytesOf({1920.0f, 1080.0f}), 8},
        {"iTime", bytesOf({2.0f}), 4},
        {"u_SinTime", bytesOf({0.25f, 0.5f, 1.0f, 0.9f}), 16},
        {"u_SinTime", bytesOf({0.25f, 0.5f}), 8},  // a short write leaves the rest at zero
        {"weights", bytesOf({1.0f, 2.0f, 3.0f}), 12},
        {"iResolution", bytesOf({1.0f, 2.0f, 3.0f, 4.0f}), 8},  // clamped to the vec2
        {"unused", bytesOf({1.0f, 2.0f}), 0},
        {"iChannel0", bytesOf({7}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state per case starts from zeros, so nothing from an earlier write can hide a
        // missing one.
        Owned<ProgramState> state(new ProgramState(built.program.get()));
        const UniformLocation location = state->getUniformLocation(c.name);
        state->setUniform(location, c.bytes.data(), c.bytes.size());

        std::vector<unsigned char> expected(built.program->getUniformBufferSize(), 0);
        // For "unused" the offset is -1, which must not be used for pointer arithmetic. Those
        // cases expect the buffer to stay all zero.
        if (c.expectedBytes > 0)
            std::memcpy(expected.data() + location.offset, c.bytes.data(), c.expectedBytes);
        EXPECT_EQ(state->getUniformBuffer(), expected);
    }
}

// With iMouse the only uniform its 4 bytes are the whole buffer, so an unclamped 8-byte write
// would run off its end (AddressSanitizer reports it under the asan preset).
TEST_F(BackendTest, EightByteWriteIntoFloatMouseIsClamped)
{
    Built built = build("attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
                        fragmentWith("uniform float iMouse;", "vec4(iMouse)"));
    ASSERT_NE(built.program->getHandle(), 0u);
    ASSERT_EQ(built.program->getUniformBufferSize(), 4u);

    Owned<ProgramState> state(new ProgramState(built.program.get()));
    const float mouse[2] = {240.0f, 160.0f};
    state->setUniform(state->getUniformLocation("iMouse"), mouse, sizeof mouse);
    // The write must not make the buffer grow to fit its eight bytes.
    ASSERT_EQ(state->getUniformBuffer().size(), 4u);
    float stored = 0.0f;
    std::memcpy(&stored, state->getUniformBuffer().data(), sizeof stored);
    // The first float is kept and 160 is dropped. Exact equality holds because the bytes are
    // copied, not converted.
    EXPECT_EQ(stored, 240.0f);
}

// Each probe turns one uniform type into a colour, so a value sent with the wrong call, count or
// layout shows up as a wrong pixel. The projection reaches u_MVPMatrix the same way: without it
// the quad would miss the view.
TEST_F(BackendTest, AppliedUniformsReachTheShader)
{
    // lround takes halves away from zero, so 0.5 becomes 127.5 and then 128, while 0.25 becomes
    // 63.75 and then 64.
    auto scaled = [](double v) { return int(std::lround(v * 255.0)); };
    struct Case {
        const char* declaration;
        const char* colour;
        std::vector<unsigned char> bytes;
        std::array<int, 3> rgb;
    };
    // Values differ within a case so that swapped components show. In the mat3 case u[0][2],
    // u[1][1] and u[2][0] are floats 2, 4 and 6, giving 0.2, 0.4, 0.6; a transposed upload would
    // exchange red and blue. Integers are divided by 255 in the shader, so 200 comes back as 200,
    // and bools are passed as ints.
    const Case cases[] = {
        {"uniform float u;", "vec4(u, 0.0, 0.0, 1.0)", bytesOf({0.5f}), {scaled(0.5), 0, 0}},
        {"uniform vec2 u;", "vec4(u, 0.0, 1.0)", bytesOf({0.25f, 0.75f}), {scaled(0.25), scaled(0.75), 0}},
        {"uniform vec3 u;", "vec4(u, 1.0)", bytesOf({0.2f, 0.4f, 0.6f}), {scaled(0.2), scaled(0.4), scaled(0.6)}},
        {"uniform vec4 u;", "vec4(u.rgb * u.a, 1.0)", bytesOf({1.0f, 0.5f, 0.25f, 0.5f}),
         {scaled(0.5), scaled(0.25), scaled(0.125)}},
        {"uniform int u;", "vec4(float(u) / 255.0, 0.0, 0.0, 1.0)", bytesOf({200}), {200, 0, 0}},
        {"uniform ivec3 u;", "vec4(vec3(u) / 255.0, 1.0)", bytesOf({10, 100, 250}), {10, 100, 250}},
        {"uniform bool u;", "u ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0)", bytesOf({1}), {0, 255, 0}},
        {"uniform bvec2 u;", "vec4(u.x ? 1.0 : 0.0, u.y ? 1.0 : 0.0, 0.0, 1.0)", bytesOf({0, 1}), {0, 255, 0}},
        // Column-major: u[column][row].
        {"uniform mat2 u;", "vec4(u[0][1], u[1][0], u[1][1], 1.0)", bytesOf({0.1f, 0.2f, 0.3f, 0.4f}),
         {scaled(0.2), scaled(0.3), scaled(0.4)}},
        {"uniform mat3 u;", "vec4(u[0][2], u[1][1], u[2][0], 1.0)",
         bytesOf({0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}), {scaled(0.2), scaled(0.4), scaled(0.6)}},
        {"uniform float u[3];", "vec4(u[0], u[1], u[2], 1.0)", bytesOf({0.1f, 0.5f, 0.9f}),
         {scaled(0.1), scaled(0.5), scaled(0.9)}},
        {"uniform vec2 u[2];", "vec4(u[0].y, u[1].x, u[1].y, 1.0)", bytesOf({0.0f, 0.3f, 0.6f, 0.9f}),
         {scaled(0.3), scaled(0.6), scaled(0.9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        Built built = build(positionVert, fragmentWith(c.declaration, c.colour));
        ASSERT_NE(built.program->getHandle(), 0u);
        Owned<ProgramState> state = makeState(built.program.get());
        state->setUniform(state->getUniformLocation("u"), c.bytes.data(), c.bytes.size());
        drawFrame(state.get());
        // The centre and the four corners. (63,0) lies in the first triangle and (0,63) in the
        // second, so losing either one is noticed.
        for (const auto& at : {std::array<int, 2>{32, 32}, {0, 0}, {63, 0}, {0, 63}, {63, 63}})
            expectColour(readPixel(at[0], at[1]), c.rgb);
    }
}

// The viewport is applied, and a frame that draws nothing shows the clear colour, not the last picture.
TEST_F(BackendTest, FrameWithoutALinkedProgramShowsTheClearColour)
{
    Built white = build(positionVert, fragmentWith("", "vec4(1.0)"));
    ASSERT_NE(white.program->getHandle(), 0u);
    Owned<ProgramState> whiteState = makeState(white.program.get());

    // Rendering with nothing queued must still clear the view.
    renderer.render();  // empty queue
    expectColour(readPixel(16, 16), {0, 0, 0});

    // The projection still spans the whole view, so the quad shrinks into the lower-left quarter:
    // (16,16) is covered and (48,48) is not.
    renderer.setViewport(Rect{0, 0, viewSize / 2.0f, viewSize / 2.0f});
    drawFrame(whiteState.get());
    expectColour(readPixel(16, 16), {255, 255, 255});
    expectColour(readPixel(48, 48), {0, 0, 0});
    // GL returns x, y, width and height, so the size is in elements 2 and 3.
    GLint viewport[4] = {};
    gl::GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], viewSize / 2);
    EXPECT_EQ(viewport[3], viewSize / 2);

    Built broken = build(positionVert, fragmentWith("float shade(float t);", "vec4(shade(1.0))"));
    ASSERT_EQ(broken.program->getHandle(), 0u);
    Owned<ProgramState> brokenState = makeState(broken.program.get());
    // (16,16) was white after the previous frame, so black shows both that the view was cleared
    // and that the unlinked program drew nothing.
    drawFrame(brokenState.get());
    expectColour(readPixel(16, 16), {0, 0, 0});

    CustomCommand noState;
    // Queued ahead of the white quad: a command without a program state has to be passed over
    // without stopping the one behind it.
    renderer.addCommand(&noState);
    drawFrame(whiteState.get());
    expectColour(readPixel(16, 16), {255, 255, 255});
    // GL keeps an error flag until it is read, so this one call also covers the draws above.
    EXPECT_EQ(gl::GetError(), unsigned(GL_NO_ERROR));
}

TEST_F(BackendTest, ReleasingReturnsLiveCountsToTheirStart)
{
    const int programs = ProgramGL::liveProgramCount();
    const int buffers = Buffer::liveBufferCount();
    {
        Built linked = build(positionVert, fragmentWith("uniform float iTime;", "vec4(iTime)"));
        Built failed = build(positionVert, fragmentWith("float level = 1;", "vec4(level)"));
        Owned<ProgramState> state = makeState(linked.program.get());
        linked.program.reset();  // the state's reference keeps the program alive
        // Only the linked program adds to the count; the failed one adds nothing.
        EXPECT_EQ(ProgramGL::liveProgramCount(), programs + 1);

        CustomCommand command;
        command.createVertexBuffer(8, 6, BufferUsage::DYNAMIC);
        EXPECT_NE(command.getVertexBuffer()->getHandle(), 0u);
        // The second call replaces the first buffer, which must be released: the count rises by
        // one, not two.
        command.createVertexBuffer(8, 6, BufferUsage::STATIC);
        EXPECT_EQ(Buffer::liveBufferCount(), buffers + 1);
    }
    EXPECT_EQ(ProgramGL::liveProgramCount(), programs);
    EXPECT_EQ(Buffer::liveBufferCount(), buffers);
}

// Programs are shared by exact source text while somebody holds them. Pointers are compared while
// both objects are alive, since a freed address could be reused and make two builds look like one.
TEST_F(BackendTest, OneProgramPerSourceWhileHeldAndNoneHandedOnFromALostContext)
{
    using IsProgram = GLboolean (*)(GLuint);
    // glfwGetProcAddress needs a current context, which the fixture has set up by now.
    const auto isProgram = reinterpret_cast<IsProgram>(glfwGetProcAddress("glIsProgram"));
    Device* device = Device::getInstance();
    const int programs = ProgramGL::liveProgramCount();
    const std::string text = fragmentWith("uniform float iTime;", "vec4(iTime)");
    const std::string unlinked = "vec4 shade();\nvoid main() { gl_FragColor = shade(); }\n";

    Built first = build(positionVert, text);
    Built second = build(positionVert, text);
    EXPECT_EQ(second.program.get(), first.program.get()) << "every monitor showing it shares one";
    EXPECT_EQ(ProgramGL::liveProgramCount(), programs + 1);
    // One more line feed changes nothing in what the shader does, but the text differs, and the
    // text decides whether a program is shared.
    Built edited = build(positionVert, text + "\n");
    EXPECT_NE(edited.program.get(), first.program.get()) << "an edited file is built anew";

    Built broken = build(positionVert, unlinked);
    Built brokenAgain = build(positionVert, unlinked);
    EXPECT_NE(brokenAgain.program.get(), broken.program.get()) << "what failed is built again";
    EXPECT_EQ(broken.output, linkFailureLine);
    EXPECT_EQ(brokenAgain.output, linkFailureLine) << "and says its line again";

    // The last holder lets go: the device forgets it, and the text is built again next time.
    const std::size_t shared = device->sharedProgramCount();
    edited.program.reset();
    EXPECT_EQ(device->sharedProgramCount(), shared - 1);

    // A context that shares nothing with the old one gets programs of its own, and the old ones
    // go without a GL call: their names are the lost context's.
    device->contextLost();
    Built afterLoss = build(positionVert, text);
    EXPECT_NE(afterLoss.program.get(), first.program.get());
    // Read before the release, because the object is gone by the time GL is asked about the name.
    const GLuint lostName = first.program->getHandle();
    ASSERT_NE(lostName, 0u);
    // first and second hold one reference each to the same program, so it is destroyed at the
    // second reset.
    second.program.reset();
    first.program.reset();
    // The test switches no context itself, so GL still knows the name, and a delete would turn the
    // answer into GL_FALSE.
    EXPECT_EQ(isProgram(lostName), GL_TRUE) << "not deleted in the context that replaced its own";
    afterLoss.program.reset();
    broken.program.reset();
    brokenAgain.program.reset();
    // The programs dropped without a GL call must leave the live count too.
    EXPECT_EQ(ProgramGL::liveProgramCount(), programs);
}

} // namespace
