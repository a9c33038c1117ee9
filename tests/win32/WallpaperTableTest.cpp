/*
 * Checks the wallpaper table and its two lookups against one hand-written copy of the tray menu.
 * The first test compares the table row by row, in order. The other two pass the copy's indices
 * and command identifiers to the lookups, then try values that belong to no wallpaper.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/TrayMenu.h"
#include "wallpaper/WallpaperCatalogue.h"

namespace {

// The tray menu from top to bottom, and what each item shows.
struct MenuRow {
    const char* submenu;
    const char* label;
    uint32_t commandId;
    int32_t index;
    const char* shaderPath;
};

// Command identifiers follow the position, but indices do not: the seventh row has command 1006
// and index 8, the eighth 1007 and 6.
const MenuRow kMenu[] = {
    {"&云朵", "&青铜云", 1000, 0, "Shaders/Clouds_2D.fsh"},
    {"&云朵", "&白银云", 1001, 1, "Shaders/Clouds_3D.fsh"},
    {"&云朵", "&钻石云", 1002, 2, "Shaders/Clouds_Max.fsh"},
    {"&云朵", "&王者云", 1003, 3, "Shaders/Clouds_Prtean.fsh"},
    {"&气泡", "&单色气泡", 1004, 4, "Shaders/Solid_Bubbles.fsh"},
    {"&气泡", "&绚彩气泡", 1005, 5, "Shaders/Colourful_Bubbles.fsh"},
    {"&集合", "&曼德勃罗", 1006, 8, "Shaders/Mandelbrot.fsh"},
    {"&集合", "&朱利亚1", 1007, 6, "Shaders/Julia_Traps.fsh"},
    {"&集合", "&朱利亚2", 1008, 7, "Shaders/Julia_Distance.fsh"},
};

TEST(WallpaperTable, ListsTheMenuInItsOrderWithEachItemsIndexAndFile)
{
    // Stops the test on a mismatch, since a larger kWallpaperCount would run the loop past the end
    // of kMenu.
    ASSERT_EQ(kWallpaperCount, static_cast<int32_t>(std::size(kMenu)));
    for (int32_t i = 0; i < kWallpaperCount; ++i) {
        const Wallpaper& row = kWallpapers[i];
        const MenuRow& expected = kMenu[i];
        SCOPED_TRACE(expected.shaderPath);
        EXPECT_STREQ(menuLabel(row.group), expected.submenu);
        EXPECT_STREQ(row.label, expected.label);
        EXPECT_EQ(trayCommandId(row), expected.commandId);
        EXPECT_EQ(row.index, expected.index);
        EXPECT_STREQ(row.shaderPath, expected.shaderPath);
    }
}

TEST(WallpaperTable, TheCatalogueFindsEachFileByIndexAndNothingOutside0To8)
{
    for (const MenuRow& row : kMenu)
        EXPECT_STREQ(wallpaperShaderPath(row.index), row.shaderPath) << row.index;
    for (const int32_t outside : {-1, 9, 255, INT32_MIN, INT32_MAX})
        EXPECT_EQ(wallpaperShaderPath(outside), nullptr) << outside;
}

TEST(WallpaperTable, AMenuCommandFindsItsWallpaperAndNoOtherIdentifierDoes)
{
    for (const MenuRow& row : kMenu) {
        const Wallpaper* found = findTrayMenuItem(row.commandId);
        // Must be fatal, because the next check dereferences found.
        ASSERT_NE(found, nullptr) << row.commandId;
        EXPECT_EQ(found->index, row.index) << row.commandId;
    }
    // 999 and 1009 lie just outside the identifiers 1000 to 1008.
    for (const uint32_t other : {999u, 1009u, kTrayExitCommand, 0u})
        EXPECT_EQ(findTrayMenuItem(other), nullptr) << other;
}

} // namespace
