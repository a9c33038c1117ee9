// The tray menu's words: which locales get the Chinese menu, and how labels are written for
// DBusMenu; and the menu's tree as the user's own wallpapers come and go.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "TrayMenuModel.h"
#include "tray/MenuLayout.h"

namespace {

struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool chinese;
};

class ChineseLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(ChineseLocale, FirstSetVariableDecides)
{
    const LocaleCase& c = GetParam();
    EXPECT_EQ(prefersChinese(c.lcAll, c.lcMessages, c.lang), c.chinese);
}

INSTANTIATE_TEST_SUITE_P(Variables, ChineseLocale, testing::Values(
    LocaleCase{nullptr, nullptr, nullptr, false},
    LocaleCase{nullptr, nullptr, "zh_CN.UTF-8", true},
    LocaleCase{nullptr, nullptr, "zh_TW", true},
    LocaleCase{nullptr, nullptr, "zh", true},
    LocaleCase{nullptr, nullptr, "zu_ZA.UTF-8", false},
    LocaleCase{nullptr, nullptr, "C.UTF-8", false},
    LocaleCase{nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", false},  // LC_MESSAGES outranks LANG
    LocaleCase{"zh_CN.UTF-8", "en_GB.UTF-8", nullptr, true},   // LC_ALL outranks both
    LocaleCase{"", "", "zh_CN.UTF-8", true}));                 // empty counts as not set

struct LabelCase {
    const char* label;
    const char* dbusMenu;
};

class DBusMenuLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(DBusMenuLabel, MnemonicsAndUnderscores)
{
    EXPECT_EQ(dbusMenuLabel(GetParam().label), GetParam().dbusMenu);
}

INSTANTIATE_TEST_SUITE_P(Labels, DBusMenuLabel, testing::Values(
    LabelCase{"&青铜云", "_青铜云"},
    LabelCase{"Clouds_2D", "Clouds__2D"},  // an underscore of the name is no mnemonic
    LabelCase{"&Tom && Jerry", "_Tom & Jerry"},
    LabelCase{"A&", "A&"}));

// The root's children as "ID" or "ID{ID:LABEL ...}" for a submenu, "!" after a disabled row.
std::string outline(const MenuLayout& layout)
{
    std::string out;
    for (int32_t id : layout.item(0)->children) {
        const MenuItem& item = *layout.item(id);
        out += (out.empty() ? "" : " ") + std::to_string(id);
        if (item.kind != MenuItem::Kind::Submenu)
            continue;
        out += ":" + item.label + "{";
        for (std::size_t i = 0; i < item.children.size(); ++i) {
            const MenuItem& row = *layout.item(item.children[i]);
            out += (i ? " " : "") + std::to_string(item.children[i]) + ":" + row.label + (row.enabled ? "" : "!");
        }
        out += "}";
    }
    return out;
}

struct OwnStep {
    std::vector<TrayOwnRow> rows;
    bool changed;
    const char* outline;
};

// One menu through a run: the fixed items keep their ids (1-2 the group, 3 the separator, 4 exit)
// while the submenu of the user's wallpapers comes, changes and goes after the group.
TEST(MenuLayoutOwnWallpapers, ComeChangeAndGoAroundTheFixedItems)
{
    TrayMenu menu;
    menu.groups = {{"&Group", {{"x", 0}}}};
    menu.exitLabel = "&Exit";
    menu.ownLabel = "&Mine";
    MenuLayout layout(menu);
    const OwnStep steps[] = {
        {{}, false, "1:_Group{2:x} 3 4"},
        {{{"a_b", true}, {"c&d", true}}, true, "1:_Group{2:x} 5:_Mine{6:a__b 7:c&d} 3 4"},
        {{{"a_b", true}, {"c&d", true}}, false, "1:_Group{2:x} 5:_Mine{6:a__b 7:c&d} 3 4"},
        {{{"a_b", true}, {"c&d", false}}, true, "1:_Group{2:x} 5:_Mine{6:a__b 7:c&d!} 3 4"},
        {{{"c&d", true}}, true, "1:_Group{2:x} 5:_Mine{6:c&d} 3 4"},
        {{}, true, "1:_Group{2:x} 3 4"},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(layout.setOwnWallpapers(steps[i].rows), steps[i].changed);
        EXPECT_EQ(outline(layout), steps[i].outline);
        EXPECT_EQ(layout.item(4)->kind, MenuItem::Kind::Exit);
    }
    // An id of a row that went is no item any more.
    EXPECT_EQ(layout.item(5), nullptr);
}

} // namespace
