// One "Pinboard" call's arguments, shared by its answer paths: the local table of the pinboard, the HTTP
// pinboard query and the native query. None of the paths completes the asynchronous call: they fill
// the result record and the pinboard function completes the call exactly once.
#pragma once

#include <string_view>

namespace pinboard {

// Null arguments arrive as empty views.
struct PinboardArgs {
    std::string_view name;
    std::string_view p[6];  // P1 to P6
    std::string_view row;
    std::string_view column;
    std::string_view serverOverride;
};

}  // namespace pinboard
