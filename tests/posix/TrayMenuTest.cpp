// The tray menu's words: which locales get the Chinese menu, and how labels are written for DBusMenu.

#include <gtest/gtest.h>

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

} // namespace
