// The exported filter and bucket procedures. The add-in core compiles this file (the module keeps every
// procedure of the core); the work itself lives in the buckets library.
#include "buckets/bucket_functions.h"
#include "buckets/bucket_mgr.h"
#include "buckets/buckets_exports.h"
#include "net/transport/request_deadline.h"
#include "xl/boundary.h"
#include "xl/excel_call.h"
#include "xl/excel_text.h"
#include "xl/temp_values.h"

namespace {

std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// The text of a parameter reference argument: a text as it is; a cell reference or a number through
// Excel's conversion to text; anything else (omitted, empty, an error) empty.
std::string ArgumentText(xl::XLOPER* arg) {
    if (arg == nullptr) return {};
    switch (xl::BaseType(arg->xltype)) {
        case xl::xltypeStr: return xl::TextFromValue(arg);
        case xl::xltypeSRef:
        case xl::xltypeRef:
        case xl::xltypeNum:
        case xl::xltypeInt: {
            xl::XLOPER text{};
            if (xl::XlCall4(xl::xlCoerce, &text, {arg, xl::TempValues().Int(static_cast<short>(xl::xltypeStr))}) !=
                xl::xlretSuccess) {
                return {};
            }
            std::string out = xl::TextFromValue(&text);
            xl::XlCall4(xl::xlFree, nullptr, {&text});
            return out;
        }
        default: return {};
    }
}

}  // namespace

XLL_EXPORT xl::XLOPER* XLL_CALL FuncFilter(const char* filterName, const char* p1, const char* p2, const char* p3,
                                           const char* p4) {
    return xl::GuardedResult("FuncFilter", [&] {
        return buckets::AnswerFunctionFilter(View(filterName), {View(p1), View(p2), View(p3), View(p4)});
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Bucket(const char* bucketName, const char* fieldId, const char* conditions,
                                             const char* unused, xl::XLOPER* parameterA, xl::XLOPER* parameterB) {
    return xl::GuardedResult("BWLVT_Bucket", [&] {
        const net::WorksheetCallDeadline deadline;  // every request of this call ends by it
        const std::string a = ArgumentText(parameterA);
        const std::string b = ArgumentText(parameterB);
        return buckets::AnswerBucket(View(bucketName), View(fieldId), View(conditions), a, b);
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_BucketValue(const char* bucketName, const char* unused, const char* key) {
    return xl::GuardedResult("BWLVT_BucketValue",
                                [&] { return buckets::AnswerBucketValue(View(bucketName), View(key)); });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_BucketParameter(const char* name, const char* value, const char* reference) {
    return xl::GuardedResult("BWLVT_BucketParameter", [&] {
        return buckets::AnswerBucketParameter(View(name), View(value), View(reference));
    });
}
