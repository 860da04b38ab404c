#include "buckets/bucket_functions.h"

#include "base/trace.h"
#include "buckets/bucket_parameter.h"
#include "buckets/calling_cell.h"
#include "buckets/filter_data.h"
#include "buckets/legacy_result.h"

namespace buckets {

xl::XLOPER* AnswerFunctionFilter(std::string_view name, const std::array<std::string_view, 4>& params) {
    thread_local LegacyResult result;
    if (name.empty()) return result.SetError(xl::xlerrName);
    const CellKey cell = LookUpCallingCell();
    return result.SetText(SetCellFilter(cell, name, params));
}

xl::XLOPER* AnswerBucketParameter(std::string_view name, std::string_view value, std::string_view reference) {
    thread_local LegacyResult result;
    if (name.empty()) return result.SetError(xl::xlerrName);
    const CellKey cell = LookUpCallingCell();
    return result.SetText(SetBucketParameter(cell, name, value, reference));
}

xl::XLOPER* AnswerBucketValue(std::string_view bucketName, std::string_view key) {
    thread_local LegacyResult result;
    if (!key.empty()) {
        base::TraceWrite("Bucket not found ");
        base::TraceWrite(bucketName);
        base::TraceWrite("\n");
    }
    return result.SetNumber(0);
}

}  // namespace buckets
