// A view made again for one whose window is gone: the running wallpaper is
// built on the new view and draws there as it did on the old, and nothing of
// the old view's scene deletes what the new one made.

#include <GLFW/glfw3.h>

#include "WallpaperView.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperSession.h"

using namespace cocos2d;

namespace {

TEST_F(WallpaperViewTest, TheRunningWallpaperIsBuiltAgainOnAReplacementView)
{
    selectWallpaper(5);  // colourful bubbles: a varied picture
    frame();             // drawn at clock 0
    const std::vector<unsigned char> before = pixels;
    ASSERT_GT(distinctColours(), 20);
    frame();

    bool shared = false;
    GLViewImpl* replacement = GLViewImpl::createReplacement("Wallpaper", false, view, &shared);
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(shared);
    EXPECT_EQ(glfwGetWindowAttrib(replacement->getWindow(), GLFW_VISIBLE), GLFW_FALSE) << "shown by the caller";
    EXPECT_EQ(glfwGetCurrentContext(), replacement->getWindow());
    replacement->retain();  // kept to the end of the process, as the fixture keeps its view
    Stage::setUp(replacement);

    // The old view goes (its window first), and GLFW must stay up for the new one. The
    // replacement takes its place in the session and shows what was shown, afresh.
    WallpaperSession& session = stage->session();
    session.removeMonitor(stage->monitor());
    view->release();
    view = replacement;
    ASSERT_NE(glfwGetCurrentContext(), nullptr);
    session.addMonitor(replacement, "stage");
    EXPECT_EQ(session.status()[0].wallpaper, 5);
    // The switch frame: the old scene is deleted, in the shared context, and
    // the new node draws at clock 0, the same picture as the first one.
    frame();
    EXPECT_EQ(pixels, before);
    frame();
    EXPECT_GT(distinctColours(), 20);
}

} // namespace
