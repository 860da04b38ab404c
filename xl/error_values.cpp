/*
 * Keeps one lazily built table of error values per value type and answers a pointer into it,
 * falling back to #VALUE! for unknown codes.
 */
#include "xl/error_values.h"

#include <array>

namespace xl {
namespace {

constexpr std::array<int, 8> kCodes = {xl::xlerrNull, xl::xlerrDiv0, xl::xlerrValue, xl::xlerrRef,
                                       xl::xlerrName, xl::xlerrNum,  xl::xlerrNA,    xl::xlerrGettingData};

std::size_t IndexOf(int err) {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (kCodes[i] == err) return i;
    }
    // Index 2 of kCodes holds xlerrValue, so an unknown code such as 99 answers the #VALUE!
    // record.
    return 2;  // #VALUE!
}

template <typename Oper>
std::array<Oper, kCodes.size()> MakeErrors() {
    std::array<Oper, kCodes.size()> values{};
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        values[i].val.err = static_cast<decltype(values[i].val.err)>(kCodes[i]);
        values[i].xltype = xl::xltypeErr;
    }
    return values;
}

}  // namespace

xl::XLOPER* StaticError(int err) {
    // The function-local static is built once, on the first call, and the language runs that
    // initialization only once even with concurrent first callers.
    static std::array<xl::XLOPER, kCodes.size()> values = MakeErrors<xl::XLOPER>();
    return &values[IndexOf(err)];
}

xl::XLOPER12* StaticError12(int err) {
    static std::array<xl::XLOPER12, kCodes.size()> values = MakeErrors<xl::XLOPER12>();
    return &values[IndexOf(err)];
}

}  // namespace xl
