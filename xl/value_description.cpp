// DescribeValue: the one-line value descriptions of the trace file.
#include <cstdio>
#include <string>

#include "xl/excel_text.h"

namespace xl {
namespace {

// snprintf returns the full length even when the output was cut. That length is clamped to the 159
// characters the buffer holds, so a 200-character description keeps its first 159. A formatting
// error gives empty text.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[160];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

}  // namespace

std::string DescribeValue(const char* prefix, const xl::XLOPER* value) {
    std::string out = prefix ? prefix : "";
    // A null value is described as type 0.
    if (!value) return out + "Type: 0";
    switch (xl::BaseType(value->xltype)) {
        case xl::xltypeNum:
            return out + Format("xltypeNum=%f", value->val.num);
        case xl::xltypeStr:
            return out + "xltypeStr";
        case xl::xltypeRef: {
            const xl::XLMREF* areas = value->val.mref.lpmref;
            // Without an area table, the count and bounds all print as 0.
            if (!areas) return out + Format("xltypeRef=%ld (%ld, %ld, %ld, %ld)", 0L, 0L, 0L, 0L, 0L);
            // Only the count and the first area are described.
            const xl::XLREF& first = areas->reftbl[0];
            return out + Format("xltypeRef=%ld (%ld, %ld, %ld, %ld)", static_cast<long>(areas->count),
                                static_cast<long>(first.rwFirst), static_cast<long>(first.rwLast),
                                static_cast<long>(first.colFirst), static_cast<long>(first.colLast));
        }
        case xl::xltypeErr:
            return out + "xltypeErr";
        case xl::xltypeSRef: {
            const xl::XLREF& ref = value->val.sref.ref;
            // A single cell prints in one-based R1C1 form, so row 4, column 2 gives R5C3.
            if (value->val.sref.count == 1 && ref.rwFirst == ref.rwLast && ref.colFirst == ref.colLast)
                return out + Format("R%ldC%ld", static_cast<long>(ref.rwFirst) + 1, static_cast<long>(ref.colFirst) + 1);
            return out + Format("xltypeSRef=%ld (%ld, %ld, %ld, %ld)", static_cast<long>(value->val.sref.count),
                                static_cast<long>(ref.rwFirst), static_cast<long>(ref.rwLast),
                                static_cast<long>(ref.colFirst), static_cast<long>(ref.colLast));
        }
        default:
            // Prints the full type with any flag bits, not the base type the switch tested.
            return out + Format("Type: %ld", static_cast<long>(value->xltype));
    }
}

}  // namespace xl
