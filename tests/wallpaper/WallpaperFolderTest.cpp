// wallpaper.toml as users write it, and the order its passes are drawn in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wallpaper/FolderManifest.h"
#include "wallpaper/PassGraph.h"

using cocos2d::backend::TextureFilter;
using cocos2d::backend::TextureWrap;

namespace {

// One manifest carries the accepted spellings side by side, so a parser change that drops one form
// fails here. Where a key is left out, the checks pin the default, and those differ by source: a
// buffer gets Linear and Clamp, an image gets Mipmap and Repeat.
TEST(Manifest, ReadsEveryFormAChannelTakes)
{
    // The mix is deliberate: a section name bare and in quotes, one line ending in CRLF among LF
    // lines, a comment after a value, and channels given both as a plain string and as an inline
    // table.
    const std::string text = "# A feedback buffer and a photo.\n"
                             "[Buffer A]\n"
                             "iChannel0 = \"Buffer A\"   # its own last frame\n"
                             "format = \"half\"\n"
                             "\n"
                             "[\"Buffer B\"]\n"
                             "file = \"b.frag\"\n"
                             "iChannel1 = { buffer = \"A\", previous = true, filter = \"nearest\" }\n"
                             "[Image]\r\n"
                             "iChannel0 = { image = \"photos/stone.png\", flip = false, wrap = \"mirror\" }\n"
                             "iChannel1 = \"grain.jpg\"\n"
                             "iChannel2 = { missing = \"keyboard\" }\n"
                             "[Common]\n"
                             "file = \"lib.glsl\"\n";
    FolderManifest m;
    ManifestError error;
    ASSERT_TRUE(parseManifest(text, m, error)) << error.line << ": " << error.message;

    const PassSpec& a = m.pass(PassId::BufferA);
    EXPECT_TRUE(a.declared);
    EXPECT_EQ(a.format, cocos2d::backend::TargetFormat::Half);
    EXPECT_EQ(a.channels[0].source, ChannelSpec::Source::Buffer);
    EXPECT_EQ(a.channels[0].buffer, PassId::BufferA);
    EXPECT_EQ(a.channels[0].filter, TextureFilter::Linear) << "a buffer reads linear, clamped";
    EXPECT_EQ(a.channels[0].wrap, TextureWrap::Clamp);
    EXPECT_EQ(a.channels[0].line, 3);

    const PassSpec& b = m.pass(PassId::BufferB);
    EXPECT_EQ(b.file, "b.frag");
    // Only iChannel1 is given for Buffer B, so the digit in the key picks the slot, not the order
    // of appearance; slot 0 keeps the source None.
    EXPECT_EQ(b.channels[0].source, ChannelSpec::Source::None);
    EXPECT_TRUE(b.channels[1].previous);
    EXPECT_EQ(b.channels[1].filter, TextureFilter::Nearest);

    const PassSpec& image = m.pass(PassId::Image);
    EXPECT_EQ(image.channels[0].source, ChannelSpec::Source::Image);
    EXPECT_EQ(image.channels[0].image, "photos/stone.png");
    EXPECT_FALSE(image.channels[0].flip);
    EXPECT_EQ(image.channels[0].wrap, TextureWrap::Mirror);
    EXPECT_EQ(image.channels[0].filter, TextureFilter::Mipmap) << "an image reads mipmapped";
    EXPECT_EQ(image.channels[1].source, ChannelSpec::Source::Image) << "a string that names no buffer is a file";
    EXPECT_EQ(image.channels[1].wrap, TextureWrap::Repeat);
    EXPECT_EQ(image.channels[2].source, ChannelSpec::Source::Missing);
    EXPECT_EQ(image.channels[2].missing, "keyboard");
    EXPECT_EQ(m.commonFile, "lib.glsl");
    // A pass without a section can still be asked for; declared tells it apart from one the
    // manifest names.
    EXPECT_FALSE(m.pass(PassId::BufferC).declared);
}

struct BrokenCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    const char* text;
    int line;
    // A fragment looked up inside the message, so the wording around it may change without
    // breaking the case.
    const char* says;
};

class BrokenManifest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenManifest, IsOneErrorWithItsLine)
{
    FolderManifest m;
    ManifestError error;
    EXPECT_FALSE(parseManifest(GetParam().text, m, error));
    EXPECT_EQ(error.line, GetParam().line) << error.message;
    EXPECT_NE(error.message.find(GetParam().says), std::string::npos) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, BrokenManifest,
    ::testing::Values(
        BrokenCase{"KeyBeforeSection", "iChannel0 = \"Buffer A\"\n", 1, "before any [section]"},
        BrokenCase{"UnknownSection", "[Image]\n\n[Buffer E]\n", 3, "unknown section [Buffer E]"},
        BrokenCase{"SectionTwice", "[Image]\n[Image]\n", 2, "[Image] appears twice"},
        BrokenCase{"UnknownKey", "[Image]\niChanel0 = \"Buffer A\"\n", 2, "unknown key iChanel0"},
        BrokenCase{"KeyTwice", "[Image]\niChannel0 = \"a.png\"\niChannel0 = \"b.png\"\n", 3, "given twice"},
        BrokenCase{"NoEquals", "[Image]\niChannel0 \"a.png\"\n", 2, "expected = after iChannel0"},
        BrokenCase{"OpenString", "[Image]\niChannel0 = \"a.png\n", 2, "not closed"},
        BrokenCase{"BareWord", "[Image]\niChannel0 = stone.png\n", 2, "a value is"},
        BrokenCase{"TrailingText", "[Image]\niChannel0 = \"a.png\" \"b.png\"\n", 2, "more after the value"},
        BrokenCase{"TwoSources", "[Image]\niChannel0 = { buffer = \"A\", image = \"a.png\" }\n", 2, "reads one thing"},
        BrokenCase{"NoSource", "[Image]\niChannel0 = { filter = \"linear\" }\n", 2, "names what it reads"},
        BrokenCase{"BadBuffer", "[Image]\niChannel0 = { buffer = \"E\" }\n", 2, "buffer is"},
        BrokenCase{"BadFilter", "[Image]\niChannel0 = { buffer = \"A\", filter = \"cubic\" }\n", 2, "filter is"},
        BrokenCase{"BadWrap", "[Image]\niChannel0 = { buffer = \"A\", wrap = \"loop\" }\n", 2, "wrap is"},
        BrokenCase{"PreviousOfAnImage", "[Image]\niChannel0 = { image = \"a.png\", previous = true }\n", 2,
                   "previous goes with a buffer"},
        BrokenCase{"FlipOfABuffer", "[Image]\niChannel0 = { buffer = \"A\", flip = false }\n", 2, "flip goes with an image"},
        BrokenCase{"ImageOutsideTheFolder", "[Image]\niChannel0 = \"../../secret.png\"\n", 2, "inside the wallpaper's folder"},
        BrokenCase{"AbsoluteFile", "[Image]\nfile = \"/etc/passwd\"\n", 2, "inside the wallpaper's folder"},
        BrokenCase{"FormatOfTheImage", "[Image]\nformat = \"half\"\n", 2, "format is for buffers"},
        BrokenCase{"BadFormat", "[Buffer A]\nformat = \"double\"\n", 2, "format is"},
        BrokenCase{"CommonKey", "[Common]\niChannel0 = \"a.png\"\n", 2, "it has only file"},
        BrokenCase{"UnclosedTable", "[Image]\niChannel0 = { buffer = \"A\"\n", 2, "expected , or }"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------- order

struct Folder {
    // May be empty: the ImageAlone case parses "" and still gets an order.
    std::string manifest;
    std::vector<PassId> files;  // the passes whose file is there (Image is always added)
};

// Parses the manifest, turns the file list into presence flags and returns what orderPasses says.
// The parse is checked with EXPECT_TRUE because ASSERT macros need a function returning void; a
// broken manifest therefore fails the test but still goes on to the ordering. Cases for Refused
// must parse cleanly, since their error is meant to come from orderPasses.
bool order(const Folder& folder, PassGraph& graph, ManifestError& error)
{
    FolderManifest m;
    EXPECT_TRUE(parseManifest(folder.manifest, m, error)) << error.message;
    bool present[kPassCount] = {};
    // Set for every folder, so a folder without the Image file can't be expressed through this
    // helper; NeedsTheImagePass calls orderPasses itself.
    present[static_cast<int>(PassId::Image)] = true;
    for (PassId p : folder.files)
        present[static_cast<int>(p)] = true;
    return orderPasses(m, present, graph, error);
}

struct OrderCase {
    const char* name;
    Folder folder;
    // The exact sequence, compared whole: a pass left out here must not be drawn.
    std::vector<PassId> drawn;
    // True in the cases where some pass reads the Image's previous frame, be it the Image itself
    // or a buffer.
    bool imageHasTarget;
};

class Order : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Order, DrawsWhatTheImageReadsSourcesFirst)
{
    PassGraph graph;
    ManifestError error;
    ASSERT_TRUE(order(GetParam().folder, graph, error)) << error.line << ": " << error.message;
    EXPECT_EQ(graph.order, GetParam().drawn);
    EXPECT_EQ(graph.imageHasTarget, GetParam().imageHasTarget);
}

using P = PassId;

// A buffer that names itself, as in FeedbackBuffer, reads its last frame and makes no loop, even
// without previous = true. In UnreadBufferNotDrawn Buffer B has a file but no section and is drawn
// all the same, because the Image reads it; A and C have files too, but nothing leads to them from
// the Image.
INSTANTIATE_TEST_SUITE_P(
    Folders, Order,
    ::testing::Values(
        OrderCase{"ImageAlone", {"", {}}, {P::Image}, false},
        OrderCase{"FeedbackBuffer", {"[Buffer A]\niChannel0 = \"Buffer A\"\n[Image]\niChannel0 = \"Buffer A\"\n", {P::BufferA}},
                  {P::BufferA, P::Image}, false},
        // B reads A's picture of this frame, so A comes first whatever the letters say.
        OrderCase{"SourceFirst",
                  {"[Buffer A]\niChannel0 = \"Buffer B\"\n[Image]\niChannel0 = \"Buffer A\"\n", {P::BufferA, P::BufferB}},
                  {P::BufferB, P::BufferA, P::Image}, false},
        // Shadertoy's way of two buffers reading each other: one of them reads the frame before.
        OrderCase{"MutualWithPrevious",
                  {"[Buffer A]\niChannel0 = { buffer = \"B\", previous = true }\n[Buffer B]\niChannel0 = \"Buffer A\"\n"
                   "[Image]\niChannel0 = \"Buffer B\"\n",
                   {P::BufferA, P::BufferB}},
                  {P::BufferA, P::BufferB, P::Image}, false},
        OrderCase{"UnreadBufferNotDrawn", {"[Image]\niChannel0 = \"Buffer B\"\n", {P::BufferA, P::BufferB, P::BufferC}},
                  {P::BufferB, P::Image}, false},
        OrderCase{"ImageReadsItsPreviousFrame", {"[Image]\niChannel0 = \"Image\"\n", {}}, {P::Image}, true},
        OrderCase{"BufferReadsThePreviousImage",
                  {"[Buffer A]\niChannel0 = { buffer = \"Image\", previous = true }\n[Image]\niChannel0 = \"Buffer A\"\n",
                   {P::BufferA}},
                  {P::BufferA, P::Image}, true}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A plain TEST beside the parameterised ones: those register as Folders/Order, so the shared name
// doesn't clash. An unread buffer is a note, not an error: the order still succeeds.
TEST(Order, SaysWhichBuffersAreNeverDrawnAndWhichAreMipmapped)
{
    PassGraph graph;
    ManifestError error;
    ASSERT_TRUE(order({"[Image]\niChannel0 = { buffer = \"A\", filter = \"mipmap\" }\n", {P::BufferA, P::BufferD}}, graph, error));
    // Stops the test on a wrong count, as the next line indexes notes[0].
    ASSERT_EQ(graph.notes.size(), 1u);
    EXPECT_NE(graph.notes[0].find("Buffer D is never read"), std::string::npos) << graph.notes[0];
    // The mipmap flag belongs to the pass that is read, not to the one reading: the Image's
    // channel asks for the filter, and Buffer A gets the flag.
    EXPECT_TRUE(graph.mipmapped[static_cast<int>(P::BufferA)]);
    EXPECT_FALSE(graph.mipmapped[static_cast<int>(P::Image)]);
}

struct RefusedCase {
    const char* name;
    Folder folder;
    // The manifest line the user has to edit, which need not be the only one involved.
    int line;
    const char* says;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheLineToChange)
{
    PassGraph graph;
    ManifestError error;
    EXPECT_FALSE(order(GetParam().folder, graph, error));
    EXPECT_EQ(error.line, GetParam().line) << error.message;
    EXPECT_NE(error.message.find(GetParam().says), std::string::npos) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, Refused,
    ::testing::Values(
        RefusedCase{"Loop",
                    {"[Buffer A]\niChannel0 = \"Buffer B\"\n[Buffer B]\niChannel0 = \"Buffer A\"\n[Image]\niChannel0 = \"Buffer A\"\n",
                     {P::BufferA, P::BufferB}},
                    2, "Buffer A and Buffer B read each other's picture of this frame (lines 2, 4)"},
        RefusedCase{"LoopOfThree",
                    {"[Buffer A]\niChannel0 = \"Buffer C\"\n[Buffer B]\niChannel0 = \"Buffer A\"\n"
                     "[Buffer C]\niChannel0 = \"Buffer B\"\n[Image]\niChannel0 = \"Buffer C\"\n",
                     {P::BufferA, P::BufferB, P::BufferC}},
                    2, "iChannel0 = { buffer = \"C\", previous = true } on line 2"},
        RefusedCase{"MissingBufferFile", {"[Image]\niChannel1 = \"Buffer C\"\n", {}}, 2, "the folder has no Buffer C.glsl"},
        RefusedCase{"SectionWithoutFile", {"[Buffer B]\nfile = \"b.glsl\"\n", {}}, 1, "its file b.glsl is not in the folder"},
        RefusedCase{"ImageOfThisFrame", {"[Buffer A]\niChannel0 = \"Image\"\n[Image]\niChannel0 = \"Buffer A\"\n", {P::BufferA}},
                    2, "which is drawn last"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(Order, NeedsTheImagePass)
{
    FolderManifest m;
    // Marks only the pass with value 0 as present. The test relies on PassId::Image having another
    // value, and on kPassCount being at least five, or the initialiser would not compile.
    bool present[kPassCount] = {true, false, false, false, false};
    PassGraph graph;
    ManifestError error;
    EXPECT_FALSE(orderPasses(m, present, graph, error));
    EXPECT_NE(error.message.find("the folder has no Image.glsl"), std::string::npos) << error.message;
}

} // namespace
