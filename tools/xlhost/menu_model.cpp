/*
 * Keeps the menu bars as a map from bar number to an ordered list of menus. Positions are 1-based
 * in the interface and 0-based in the vector. Every public method except DeleteMenu takes the
 * mutex itself. DeleteMenu combines MenuPosition and DeleteMenuAt, each locking separately,
 * because the mutex is not recursive and nesting them would deadlock. Describe lists only menus
 * that were added.
 */
#include "tools/xlhost/menu_model.h"

#include "tools/xlhost/text_codec.h"

namespace xlhost {

MenuModel::MenuModel() {
    // The nine built-in menus are marked builtIn so that Describe leaves them out. Help ends up at
    // position 9.
    for (const char* name : {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Data", "&Window", "&Help"}) {
        bars_[10].push_back(Menu{name, {}, true});
    }
}

// '&' marks an access key, so it is removed before the case-insensitive compare: "F&ormat" matches
// "format".
bool MenuModel::SameName(std::string_view a, std::string_view b) {
    auto strip = [](std::string_view s) {
        std::string out;
        for (const char c : s) {
            if (c != '&') out += c;
        }
        return out;
    };
    return EqualsIgnoreCase(strip(a), strip(b));
}

std::optional<int> MenuModel::AddMenu(int bar, Rows rows, std::optional<std::string> before,
                                      std::optional<int> beforePosition) {
    // Validation happens before locking. A menu needs a non-empty name in rows[0][0].
    if (!IsValidBar(bar) || rows.empty() || rows.front().empty() || rows.front().front().empty()) return std::nullopt;
    // Short rows are padded and long ones cut to five columns, so {"Solo"} later prints
    // "Solo||||".
    for (auto& row : rows) row.resize(5);
    std::lock_guard lock(mutex_);
    auto& menus = bars_[bar];
    std::size_t at = menus.size();
    // A before name wins over beforePosition. An unknown name, or a position outside 1..size,
    // leaves at at the end.
    if (before) {
        for (std::size_t i = 0; i < menus.size(); ++i) {
            if (SameName(menus[i].name, *before)) {
                at = i;
                break;
            }
        }
    } else if (beforePosition && *beforePosition >= 1 && static_cast<std::size_t>(*beforePosition) <= menus.size()) {
        // A position converts to an index one lower, so the new menu takes that position and the
        // old menu there moves up by one.
        at = static_cast<std::size_t>(*beforePosition - 1);
    }
    Menu menu{rows.front().front(), std::move(rows), false};
    menus.insert(menus.begin() + static_cast<std::ptrdiff_t>(at), std::move(menu));
    return static_cast<int>(at + 1);
}

std::optional<int> MenuModel::MenuPosition(int bar, std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = bars_.find(bar);
    if (it == bars_.end()) return std::nullopt;
    for (std::size_t i = 0; i < it->second.size(); ++i) {
        if (SameName(it->second[i].name, name)) return static_cast<int>(i + 1);
    }
    return std::nullopt;
}

bool MenuModel::DeleteMenu(int bar, std::string_view name) {
    auto position = MenuPosition(bar, name);
    return position && DeleteMenuAt(bar, *position);
}

bool MenuModel::DeleteMenuAt(int bar, int position) {
    std::lock_guard lock(mutex_);
    auto it = bars_.find(bar);
    // find rather than operator[] keeps an unknown bar from being created. Position must be in
    // 1..size.
    if (it == bars_.end() || position < 1 || static_cast<std::size_t>(position) > it->second.size()) return false;
    it->second.erase(it->second.begin() + (position - 1));
    return true;
}

std::vector<std::string> MenuModel::Describe() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    // std::map iterates in key order, so bars appear in ascending number.
    for (const auto& [bar, menus] : bars_) {
        bool header = false;
        for (const Menu& menu : menus) {
            if (menu.builtIn) continue;
            // The header is written only once the bar has shown at least one added menu.
            if (!header) {
                lines.push_back("MENUBAR " + std::to_string(bar));
                header = true;
            }
            for (const auto& row : menu.rows) {
                std::string line;
                for (std::size_t c = 0; c < row.size(); ++c) {
                    if (c > 0) line += '|';
                    line += row[c];
                }
                lines.push_back(std::move(line));
            }
        }
    }
    return lines;
}

}  // namespace xlhost
