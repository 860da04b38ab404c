/*
 * Tests of the menu model: inserting before a named menu, finding menus without regard to case or
 * '&', duplicate adds and deletes, and refusing unusable bars and rows. Describe's output is
 * checked line by line.
 */
#include <gtest/gtest.h>

#include "tools/xlhost/menu_model.h"

namespace xlhost {
namespace {

// Builds a two-row menu whose first row names it and whose second row is one item, each row with
// all five columns.
MenuModel::Rows Menu(const std::string& name) {
    return {{name, "", "", name + " status", ""}, {"&Item", "DoIt", "", "Does it", ""}};
}

// The new menu takes Help's old position, and Help moves one place later. Positions are per bar,
// so bar 11 knows nothing of bar 10's menu.
TEST(MenuModel, AddsBeforeHelpAndAnswersPositions) {
    MenuModel menus;
    EXPECT_FALSE(menus.MenuPosition(10, "Veltrana"));
    const auto help = menus.MenuPosition(10, "Help");
    ASSERT_TRUE(help);
    EXPECT_EQ(menus.AddMenu(10, Menu("Veltrana"), std::string("Help"), std::nullopt), *help);
    EXPECT_EQ(menus.MenuPosition(10, "veltrana"), *help);
    EXPECT_EQ(menus.MenuPosition(10, "Help"), *help + 1);
    EXPECT_FALSE(menus.MenuPosition(11, "Veltrana"));  // another bar
}

// Two adds give one MENUBAR line plus two rows each, five lines in all. Each delete removes only
// the first match.
TEST(MenuModel, ASecondAddShowsASecondMenuAndDeleteRemovesOne) {
    MenuModel menus;
    menus.AddMenu(10, Menu("Veltrana"), std::string("Help"), std::nullopt);
    menus.AddMenu(10, Menu("Veltrana"), std::string("Help"), std::nullopt);
    EXPECT_EQ(menus.Describe().size(), 1u + 4u);  // MENUBAR line and two rows per menu
    EXPECT_TRUE(menus.DeleteMenu(10, "Veltrana"));
    EXPECT_EQ(menus.Describe(), (std::vector<std::string>{"MENUBAR 10", "Veltrana|||Veltrana status|",
                                                          "&Item|DoIt||Does it|"}));
    EXPECT_TRUE(menus.DeleteMenu(10, "Veltrana"));
    EXPECT_FALSE(menus.DeleteMenu(10, "Veltrana"));
    EXPECT_TRUE(menus.Describe().empty());
}

// Bar 0, no rows and an empty name are all refused. Position 99 is beyond the ten menus on bar 10.
TEST(MenuModel, RefusesUnusableBarsAndRows) {
    MenuModel menus;
    EXPECT_FALSE(menus.AddMenu(0, Menu("X"), std::nullopt, std::nullopt));
    EXPECT_FALSE(menus.AddMenu(10, {}, std::nullopt, std::nullopt));
    EXPECT_FALSE(menus.AddMenu(10, {{""}}, std::nullopt, std::nullopt));
    EXPECT_FALSE(menus.DeleteMenuAt(10, 99));
    // An unknown "before" menu appends; short rows are padded to five columns.
    EXPECT_EQ(menus.AddMenu(12, {{"Solo"}}, std::string("Nowhere"), std::nullopt), 1);
    EXPECT_EQ(menus.Describe(), (std::vector<std::string>{"MENUBAR 12", "Solo||||"}));
}

}  // namespace
}  // namespace xlhost
