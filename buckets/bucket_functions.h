// The worksheet calls "FunctionFilter", "BucketParameter" and "BucketValue" (exported as FuncFilter,
// BWLVT_BucketParameter and BWLVT_BucketValue), with their arguments as texts (absent ones empty).
// Their results are held by the functions, which are meant for Excel's main thread.
#pragma once

#include <array>
#include <string_view>

#include "xl/xl_api.h"

namespace buckets {

// The filter of the calling cell: its reference text, or #NAME? for an empty name.
xl::XLOPER* AnswerFunctionFilter(std::string_view name, const std::array<std::string_view, 4>& params);

// The bucket parameter of the calling cell: its reference text, or #NAME? for an empty name.
xl::XLOPER* AnswerBucketParameter(std::string_view name, std::string_view value, std::string_view reference);

// Always the number 0; a non-empty key writes "Bucket not found <name>" to the trace.
xl::XLOPER* AnswerBucketValue(std::string_view bucketName, std::string_view key);

}  // namespace buckets
