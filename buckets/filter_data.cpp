#include "buckets/filter_data.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/no_destructor.h"
#include "buckets/object_identity.h"

namespace buckets {
namespace {

constexpr std::size_t kMaxReferenceText = 254;
constexpr std::size_t kIdentityDigits = 8;

struct FilterData {
    std::uint32_t identity = 0;
    CellKey cell;
    FilterSnapshot texts;
};

// Written by "FunctionFilter" on Excel's main thread and read by pinboard and bucket functions on any
// thread, so readers share the lock and take copies.
struct FilterList {
    std::shared_mutex lock;
    std::vector<std::unique_ptr<FilterData>> entries;  // newest first
};

FilterList& TheFilterList() {
    static base::NoDestructor<FilterList> list;
    return *list;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// The identity a reference text names: up to 8 hexadecimal digits after its last "(" (a filter name
// may itself hold parentheses; the identity always closes the text). 0 when there is none.
std::uint32_t IdentityOf(std::string_view text) {
    const std::size_t open = text.rfind('(');
    if (open == std::string_view::npos) return 0;
    std::uint32_t id = 0;
    for (std::size_t i = open + 1; i < text.size() && i <= open + kIdentityDigits && IsHexDigit(text[i]); ++i)
        id = (id << 4) | HexValue(text[i]);
    return id;
}

// Every parameter up to the last non-empty one is kept, blank ones in place; the trailing blank ones are absent.
void StoreTexts(FilterSnapshot& texts, std::string_view name, const std::array<std::string_view, 4>& params) {
    texts.name.assign(name);
    std::size_t count = params.size();
    while (count > 0 && params[count - 1].empty()) --count;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i < count) texts.p[i] = std::string(params[i]);
        else texts.p[i].reset();
    }
}

}  // namespace

std::string FilterReferenceText(std::string_view name, std::uint32_t identity) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " Filter: (%08X)", static_cast<unsigned>(identity));
    const std::string_view tail(suffix);
    std::string text(name.substr(0, kMaxReferenceText - tail.size()));
    text += tail;
    return text;
}

std::string SetCellFilter(const CellKey& cell, std::string_view name, const std::array<std::string_view, 4>& params) {
    FilterList& list = TheFilterList();
    std::unique_lock<std::shared_mutex> g(list.lock);
    for (const auto& filter : list.entries) {
        if (filter->cell == cell) {
            StoreTexts(filter->texts, name, params);
            return FilterReferenceText(name, filter->identity);
        }
    }
    auto filter = std::make_unique<FilterData>();
    filter->identity = NextObjectIdentity();
    filter->cell = cell;
    StoreTexts(filter->texts, name, params);
    const std::uint32_t identity = filter->identity;
    list.entries.insert(list.entries.begin(), std::move(filter));
    return FilterReferenceText(name, identity);
}

std::optional<FilterSnapshot> FindFilter(std::string_view referenceText) {
    const std::uint32_t id = IdentityOf(referenceText);
    if (id == 0) return std::nullopt;
    FilterList& list = TheFilterList();
    std::shared_lock<std::shared_mutex> g(list.lock);
    for (const auto& filter : list.entries)
        if (filter->identity == id) return filter->texts;
    return std::nullopt;
}

std::string FilterLine(std::string_view referenceText) {
    if (referenceText.empty()) return {};
    const std::optional<FilterSnapshot> filter = FindFilter(referenceText);
    if (!filter) return {};
    std::string line = "F," + filter->name;
    for (const auto& p : filter->p) {
        if (!p) break;
        line += ',';
        line += *p;
    }
    line += '\n';
    return line;
}

}  // namespace buckets
