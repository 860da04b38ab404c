// "Element": one item of a delimited list of values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pinboard {

// The element at 1-based `index` of `list`; a negative index counts from the end. Elements are separated
// by "," and, when `delimiter` is not empty, by its first character. Nothing when the index is 0 or the
// list has fewer elements (a list's trailing delimiter does not start another element).
std::optional<std::string> PickListElement(std::string_view list, std::int64_t index, std::string_view delimiter);

}  // namespace pinboard
