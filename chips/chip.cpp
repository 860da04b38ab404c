#include "chips/chip.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "base/trace.h"
#include "buckets/bucket_filter.h"
#include "buckets/generic_bucket.h"
#include "buckets/meta.h"
#include "chips/chip_catalogue.h"
#include "chips/chip_definition.h"
#include "chips/chip_query.h"
#include "chips/legacy_value.h"
#include "net/wire_fields.h"
#include "xl/excel_call.h"
#include "xl/excel_text.h"
#include "xl/result_value.h"

namespace chips {
namespace {

constexpr int kMaxInputIndex = 16;
// A reference input is read cell by cell; a whole-column reference would mean a million calls into
// Excel and a request too large for any server, so the cells read from one input are bounded.
constexpr long long kMaxCellsPerInput = 65536;

std::string NumberText(double n) {
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%f", n);
    if (length < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer ? static_cast<std::size_t>(length)
                                                                                : sizeof buffer - 1);
}

// The input text of a coerced old-style value; nothing for errors, booleans and empty values.
std::optional<std::string> InputText(const xl::XLOPER& v) {
    switch (xl::BaseType(v.xltype)) {
    case xl::xltypeStr: return xl::TextFromValue(&v);
    case xl::xltypeNum: return NumberText(v.val.num);
    default: return std::nullopt;
    }
}

std::optional<std::string> InputText(const xl::XLOPER12& v) {
    switch (xl::BaseType(v.xltype)) {
    case xl::xltypeStr: return xl::TextFromValue12(&v);
    case xl::xltypeNum: return NumberText(v.val.num);
    case xl::xltypeInt: return NumberText(static_cast<double>(v.val.w));
    default: return std::nullopt;
    }
}

bool Absent(xl::DWORD type) {
    const xl::DWORD t = xl::BaseType(type);
    return t == xl::xltypeMissing || t == 0;
}

// What differs between capturing old-style and version-12 inputs: the value layouts and the entry point
// into Excel. Both stop at a cell that is not calculated yet: Excel then takes only xlFree.
struct OldStyleCalls {
    using Value = xl::XLOPER;
    using Ref = xl::XLREF;
    using MultiRef = xl::XLMREF;
    static int Call(int fn, Value* result, std::initializer_list<Value*> args) {
        return xl::XlCall4(fn, result, args);
    }
};

struct Version12Calls {
    using Value = xl::XLOPER12;
    using Ref = xl::XLREF12;
    using MultiRef = xl::XLMREF12;
    static int Call(int fn, Value* result, std::initializer_list<Value*> args) {
        return xl::XlCall12(fn, result, args);
    }
};

enum class Capture { Done, Uncalculated };

// Coerces value (or, for a single-area reference, each of its cells row by row) and hands every text or
// number to add as an input text: kind 1 from a cell of a range, kind 2 from a plain value.
template <typename Calls, typename Add>
Capture CaptureInput(const typename Calls::Value& value, Add&& add) {
    using Value = typename Calls::Value;
    const xl::DWORD type = xl::BaseType(value.xltype);
    const typename Calls::Ref* area = nullptr;
    if (type == xl::xltypeSRef && value.val.sref.count == 1) area = &value.val.sref.ref;
    if (type == xl::xltypeRef && value.val.mref.lpmref != nullptr && value.val.mref.lpmref->count == 1)
        area = &value.val.mref.lpmref->reftbl[0];

    // One coerced value; false when the capture must stop.
    auto take = [&](Value& source, int kind) {
        Value coerced{};
        const int rc = Calls::Call(xl::xlCoerce, &coerced, {&source});
        if (rc == xl::xlretUncalced) return false;  // nothing but xlFree may follow
        if (rc != xl::xlretSuccess) return true;
        std::optional<std::string> text = InputText(coerced);
        Calls::Call(xl::xlFree, nullptr, {&coerced});
        if (text) add(std::move(*text), kind);
        return true;
    };

    if (area == nullptr) {
        Value copy = value;
        return take(copy, 2) ? Capture::Done : Capture::Uncalculated;
    }
    const typename Calls::Ref bounds = *area;
    long long visited = 0;
    for (long long r = bounds.rwFirst; r <= bounds.rwLast; ++r) {
        for (long long c = bounds.colFirst; c <= bounds.colLast; ++c) {
            if (++visited > kMaxCellsPerInput) return Capture::Done;
            Value cell{};
            typename Calls::MultiRef one{};
            const typename Calls::Ref ref{static_cast<decltype(bounds.rwFirst)>(r),
                                          static_cast<decltype(bounds.rwLast)>(r),
                                          static_cast<decltype(bounds.colFirst)>(c),
                                          static_cast<decltype(bounds.colLast)>(c)};
            if (type == xl::xltypeSRef) {
                cell.xltype = xl::xltypeSRef;
                cell.val.sref.count = 1;
                cell.val.sref.ref = ref;
            } else {
                one.count = 1;
                one.reftbl[0] = ref;
                cell.xltype = xl::xltypeRef;
                cell.val.mref.lpmref = &one;
                cell.val.mref.idSheet = value.val.mref.idSheet;
            }
            if (!take(cell, 1)) return Capture::Uncalculated;
        }
    }
    return Capture::Done;
}

}  // namespace

Chip::Chip() {
    scratch_.BeginRecord("TEMP");
}

Chip::~Chip() {
    filter_.reset();  // releases its use of the bucket
    if (bucket_ != nullptr) bucket_->ReleaseUse();
}

bool Chip::resolved() const { return definition_ != nullptr || bucket_ != nullptr; }

void Chip::SetName(std::string_view name) {
    if (name.empty() || name.size() >= kMaxName) return;
    name_.assign(name);
    definition_ = FindChipDef(name_, true);
    if (definition_ != nullptr) return;

    const buckets::Meta& meta = buckets::FindMetadata(name_);
    const std::string_view answerType = meta.answer().AnswerType();
    if (answerType.empty() || answerType == "QERR") return;  // no metadata for the name
    metadata_ = &meta;
    const std::string bucketName = meta.BucketName();
    if (!bucketName.empty()) bucket_ = &buckets::GetBucket(meta, bucketName);
}

void Chip::AddInput(int, std::string_view text, int) { inputs_.emplace_back(text); }

void Chip::SetInput(int index, const xl::XLOPER* value) {
    if (uncalculated_ || value == nullptr || index >= kMaxInputIndex || index < 0 || Absent(value->xltype)) return;
    if (CaptureInput<OldStyleCalls>(*value, [&](std::string text, int kind) { AddInput(index, text, kind); }) ==
        Capture::Uncalculated) {
        uncalculated_ = 1;  // Excel calls again once the cell is calculated
    }
}

void Chip::SetInput12(int index, const xl::XLOPER12* value) {
    if (uncalculated_ || value == nullptr || index >= kMaxInputIndex || index < 0 || Absent(value->xltype)) return;
    if (CaptureInput<Version12Calls>(*value, [&](std::string text, int kind) { AddInput(index, text, kind); }) ==
        Capture::Uncalculated) {
        uncalculated_ = 1;  // Excel calls again once the cell is calculated
    }
}

void Chip::Prepare() {
    for (const std::string& input : inputs_) {
        if (std::optional<std::string> server = ServerChoiceOf(input)) {
            scratch_.Reset();
            scratch_.BeginRecord("TEMP");
            scratch_.AddString(net::wire::chpq::kServer, *server);
            serverText_ = std::move(*server);  // a later choice replaces an earlier one
        }
    }
    if (!filter_ && metadata_ != nullptr && bucket_ != nullptr) {
        const std::string bucketName = metadata_->BucketName();
        if (!bucketName.empty())
            filter_ = std::make_unique<buckets::GenericBucketFilter>(*metadata_, bucketName, inputs_);
    }
}

// The value of one call: from the filter, the bucket, the built-in handler, the result cache or the
// server. False when the name resolved to nothing (#NAME?).
bool Chip::ComputeValue(std::string_view outputField, int resultIndex, bool allInputs, base::FieldValue& out) {
    out.Clear();
    if (base::IsTracing()) {
        base::TraceWritef("Chip Request: %s\n", name_.c_str());
        for (std::size_t i = 0; i < inputs_.size(); ++i)
            base::TraceWritef(" in%d=%s\n", static_cast<int>(i + 1), inputs_[i].c_str());
    }
    if (filter_) {
        if (!filter_->FilterGetValue(outputField, resultIndex, out)) out = base::FieldValue::FromBytes("");
        return true;
    }
    if (bucket_ != nullptr) {
        if (!bucket_->GetValue(outputField, resultIndex, out)) out = base::FieldValue::FromBytes("");
        return true;
    }
    if (definition_ == nullptr) return false;

    std::string server;
    if (!serverText_.empty()) scratch_.GetText(net::wire::chpq::kServer, 0, server, true);
    net::KexoLibClient request;
    BuildChipQuery(request, definition_->Name(), outputField, resultIndex, inputs_, allInputs, server);

    if (ChipValueHandler handler = definition_->valueHandler()) {
        handler(request, out);
        return true;
    }
    const net::ByteRange requestBytes = request.TxBuffer();
    if (const CacheBlock* hit = definition_->CacheLookup(requestBytes)) {
        out = hit->value;
        return true;
    }
    auto block = std::make_unique<CacheBlock>();
    block->request.assign(requestBytes.begin(), requestBytes.end());  // before the exchange touches the record
    if (!SendChipQuery(request, server)) return true;  // no answer: an empty value
    bool cacheable = false;
    ReadChipAnswer(request, out, cacheable);
    if (cacheable) {
        block->value = out;
        definition_->CacheAdd(std::move(block));
    }
    return true;
}

void Chip::GetResult(LegacyValue& result, std::string_view outputField, int resultIndex) {
    base::FieldValue value;
    if (!ComputeValue(outputField, resultIndex, false, value)) {
        result.SetError(xl::xlerrName);
        return;
    }
    const LegacyCell cell = ToLegacyCell(value);
    if (cell.isNumber) {
        result.SetNumber(cell.number);
    } else {
        result.SetText(cell.text);
    }
}

void Chip::GetResultAsync(xl::XLOPER12* result, std::string_view outputField, int resultIndex) {
    base::FieldValue value;
    if (!ComputeValue(outputField, resultIndex, true, value)) {
        result->xltype = xl::xltypeErr;
        result->val.err = xl::xlerrName;
        return;
    }
    xl::SetResultValue12(result, value);
}

}  // namespace chips
