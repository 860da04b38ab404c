/*
 * Tests DialogModel on its own, with no view or window: it builds a model from a static dialog
 * template and a menu template, changes controls through the pointers Find returns, and then
 * checks either the tab-separated text from Dump or the static row and tree helpers. Message-box
 * models and context-menu command state are covered as well.
 */
#include "ui/headless/headless_model.h"

#include <gtest/gtest.h>

#include "resources/dialog_ids.h"

namespace ui::headless {
namespace {

using resources::ControlKind;
using resources::ControlTemplate;

// According to the expected dump, the first flag disables the check box and the second hides the
// tree view; list, tree and progress controls dump with empty text even though their templates
// give captions.
constexpr ControlTemplate kControls[] = {
    {10, ControlKind::kLabel, "Say \"hi\"", false, false, false, 0, 0, 10, 10},
    {11, ControlKind::kCheckBox, "Keep", true, false, false, 0, 0, 10, 10},
    {12, ControlKind::kListView, "List1", false, false, true, 0, 0, 10, 10},
    {13, ControlKind::kTreeView, "Tree1", false, true, false, 0, 0, 10, 10},
    {14, ControlKind::kProgress, "Progress1", false, false, false, 0, 0, 10, 10},
};
constexpr resources::DialogTemplate kDialog{900, "Model", IDR_SERVER_MENU, 100, 100, kControls};

TEST(HeadlessModel, DumpWritesOneControlALineThenTheMenu) {
    DialogModel model(kDialog, resources::FindMenuTemplate(IDR_SERVER_MENU));
    HeadlessControl* list = model.Find(12);
    ASSERT_NE(list, nullptr);
    // A row is given as its cells, its data and its selected flag; the second row is the only
    // selected one, so the dump reads selected=1.
    list->rows.push_back({{"alpha", "1"}, 0, false});
    // An empty cell still dumps its separator: "beta|".
    list->rows.push_back({{"beta", ""}, 0, true});
    HeadlessControl* tree = model.Find(13);
    // Dump names tree items by their slash-joined path and lists them depth first, so Hamilton
    // comes after its parent Shops and before the later root item Depots.
    const TreeItem shops = model.AddTreeItem(*tree, kTreeRoot, "Shops", 0, true);
    const TreeItem hamilton = model.AddTreeItem(*tree, shops, "Hamilton", 0, false);
    model.AddTreeItem(*tree, kTreeRoot, "Depots", 0, false);
    tree->selectedTreeItem = hamilton;
    model.Find(14)->position = 30;
    // This turns off a command of the menu passed to the constructor, and the Remove line at the
    // end expects to see it disabled.
    model.EnableMenuItem(IDM_REMOVE_SERVER, false);

    const std::string dump = model.Dump();
    // Inside quoted text each quote is doubled, so Say "hi" is written as "Say ""hi""". Menu items
    // come after all the controls.
    const std::string expected =
        "10\tlabel\t\"Say \"\"hi\"\"\"\tenabled visible\n"
        "11\tcheck-box\t\"Keep\"\tdisabled visible unchecked\n"
        "12\tlist-view\t\"\"\tenabled visible selected=1\trows: alpha|1 | beta|\n"
        "13\ttree-view\t\"\"\tenabled hidden selected=Shops/Hamilton\trows: Shops | Shops/Hamilton | Depots\n"
        "14\tprogress\t\"\"\tenabled visible position=30 range=0..100\n"
        "32772\tmenu-item\t\"Set as Default Server\"\tenabled unchecked\n";
    // Only a prefix is compared because the menu dumps more items; the Remove item is searched for
    // separately, so its position is not pinned.
    EXPECT_EQ(dump.substr(0, expected.size()), expected);
    EXPECT_NE(dump.find("32771\tmenu-item\t\"Remove\"\tdisabled unchecked\n"), std::string::npos);
}

// A message box dumps as a label with id 65535 whose newline is escaped as \n, followed by one
// button per answer: OK is 1, Yes 6, No 7 and Cancel 2.
TEST(HeadlessModel, MessageBoxHasItsTextAndButtons) {
    struct Case {
        MessageButtons buttons;
        const char* dump;
    };
    const Case cases[] = {
        {MessageButtons::kOk, "65535\tlabel\t\"Line 1\\nLine 2\"\tenabled visible\n1\tbutton\t\"OK\"\tenabled visible\n"},
        {MessageButtons::kYesNoCancel,
         "65535\tlabel\t\"Line 1\\nLine 2\"\tenabled visible\n6\tbutton\t\"Yes\"\tenabled visible\n"
         "7\tbutton\t\"No\"\tenabled visible\n2\tbutton\t\"Cancel\"\tenabled visible\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogModel::ForMessage("Line 1\nLine 2", c.buttons).Dump(), c.dump);
    }
}

// With a null menu template there is no menu bar and no active item. Command states set earlier
// are applied to the items when a context menu opens, and closing it drops them. A pop-up index
// that is out of range, or an unknown menu id, makes OpenContextMenu return false.
TEST(HeadlessModel, ContextMenuTakesTheCommandStatesSetBefore) {
    DialogModel model(kDialog, nullptr);
    EXPECT_FALSE(model.HasMenuBar());
    EXPECT_EQ(model.ActiveMenuItem(IDM_EDIT_SERVER), nullptr);
    model.EnableMenuItem(IDM_EDIT_SERVER, false);
    model.SetMenuItemText(IDM_RESET_SERVER, "Reset now");
    ASSERT_TRUE(model.OpenContextMenu(IDR_SERVER_MENU, 0));
    const HeadlessMenuItem* edit = model.ActiveMenuItem(IDM_EDIT_SERVER);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->enabled);
    EXPECT_EQ(model.ActiveMenuItem(IDM_RESET_SERVER)->text, "Reset now");
    model.CheckMenuItem(IDM_RESET_SERVER, true);
    EXPECT_TRUE(model.ActiveMenuItem(IDM_RESET_SERVER)->checked);
    model.CloseContextMenu();
    EXPECT_EQ(model.ActiveMenuItem(IDM_RESET_SERVER), nullptr);
    EXPECT_FALSE(model.OpenContextMenu(IDR_SERVER_MENU, 1));
    EXPECT_FALSE(model.OpenContextMenu(12345, 0));
}

// FindRow matches the first cell and returns -1 on a miss. SelectOnly returns true only when the
// selection actually changes.
TEST(HeadlessModel, RowsAndTreePaths) {
    DialogModel model(kDialog, nullptr);
    HeadlessControl& list = *model.Find(12);
    list.rows.push_back({{"alpha"}, 1, false});
    list.rows.push_back({{"beta"}, 2, false});
    EXPECT_EQ(DialogModel::FindRow(list, "beta"), 1);
    EXPECT_EQ(DialogModel::FindRow(list, "gamma"), -1);
    EXPECT_TRUE(DialogModel::SelectOnly(list, 0));
    EXPECT_FALSE(DialogModel::SelectOnly(list, 0));
    EXPECT_EQ(DialogModel::SelectedRows(list), std::vector<int>{0});

    HeadlessControl& tree = *model.Find(13);
    const TreeItem a = model.AddTreeItem(tree, kTreeRoot, "a", 0, true);
    const TreeItem b = model.AddTreeItem(tree, a, "b", 0, false);
    // An unknown parent gets nothing added, and the kTreeRoot return marks the failure.
    EXPECT_EQ(model.AddTreeItem(tree, 999, "orphan", 0, false), kTreeRoot);
    EXPECT_EQ(DialogModel::TreePath(tree, b), "a/b");
    EXPECT_EQ(DialogModel::FindTreeChild(tree, a, "b"), b);
    // Only the top-level item is a child of the root; b sits under a.
    EXPECT_EQ(DialogModel::TreeChildren(tree, kTreeRoot), std::vector<TreeItem>{a});
}

}  // namespace
}  // namespace ui::headless
