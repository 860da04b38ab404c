// Excel's menu bars as the host models them for GET.BAR, ADD.MENU and DELETE.MENU. Bar 10, the
// worksheet menu bar, starts with the built-in menus File to Help; added menus carry the rows of the
// array they were added with. Adding a menu that already exists adds a second one, as Excel does.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlhost {

class MenuModel {
public:
    using Rows = std::vector<std::vector<std::string>>;  // each row: name, command, shortcut, status text, help

    MenuModel();

    static bool IsValidBar(int bar) { return bar >= 1 && bar <= 100; }

    // Adds the menu described by rows (its name is rows[0][0]) before the menu named `before` (or
    // at the 1-based position `beforePosition`; at the end when neither names an existing menu).
    // Returns the new menu's position, or nothing when the bar or the rows are unusable.
    std::optional<int> AddMenu(int bar, Rows rows, std::optional<std::string> before, std::optional<int> beforePosition);
    // 1-based position of the first menu with that name (ignoring case and '&'), or nothing.
    std::optional<int> MenuPosition(int bar, std::string_view name) const;
    // Removes the first menu with that name; false when there is none.
    bool DeleteMenu(int bar, std::string_view name);
    bool DeleteMenuAt(int bar, int position);

    // "MENUBAR <n>" for each bar with added menus, then one line per row of each added menu, its five
    // columns joined by '|'.
    std::vector<std::string> Describe() const;

private:
    struct Menu {
        std::string name;
        Rows rows;
        bool builtIn = false;
    };

    static bool SameName(std::string_view a, std::string_view b);

    mutable std::mutex mutex_;
    std::map<int, std::vector<Menu>> bars_;
};

}  // namespace xlhost
