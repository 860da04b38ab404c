// One chip invocation: a named computation with up to four inputs, carried from name and inputs to its
// result. The name resolves to a chip definition of the catalogue (answered by its own handler, its
// result cache or a "CHPQ" request to a server) or, failing that, to a bucket described by the server's
// metadata (a field of one row, optionally filtered by the first two inputs). Neither gives #NAME?.
//
// Use: construct; SetName; SetInput or SetInput12 per input argument (index 0 to 3); Prepare; one of
// GetResult, GetResultAsync or GetArray; destroy. A Chip lives on the calling function's stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "net/kexo_client.h"
#include "xl/xl_api.h"

namespace buckets {
class Meta;
class GenericBucket;
class GenericBucketFilter;
}  // namespace buckets

namespace chips {

class ChipDefinition;

// An old-style result held by the function that returns it (Excel copies it): a number, an error or a
// text of at most 254 characters stored inline.
struct LegacyValue {
    xl::XLOPER value{};
    char text[256] = {};  // length byte, then the characters

    void SetNumber(double n);
    void SetText(std::string_view t);  // cut to 254 characters
    void SetError(int err);
};

class Chip {
public:
    static constexpr std::size_t kMaxName = 200;  // a name of 200 or more characters is refused

    Chip();
    virtual ~Chip();
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;

    void SetName(std::string_view name);
    virtual void AddInput(int index, std::string_view text, int kind);  // kind 1 = from a range cell, 2 = a value
    virtual void Prepare();
    virtual void SetInput12(int index, const xl::XLOPER12* value);
    virtual void SetInput(int index, const xl::XLOPER* value);

    // Legacy result: a type 1 integer, a number, a date or money becomes a number; anything else text.
    void GetResult(LegacyValue& result, std::string_view outputField, int resultIndex);
    // Excel 12 result into a pooled record, which the caller keeps (an asynchronous result carries no DLL-free bit).
    void GetResultAsync(xl::XLOPER12* result, std::string_view outputField, int resultIndex);

    bool uncalculated() const { return uncalculated_ != 0; }
    const std::vector<std::string>& inputs() const { return inputs_; }
    const std::string& serverText() const { return serverText_; }
    bool resolved() const;  // a definition or a bucket was found

private:
    friend class ChipArrayBuilder;

    // The value of one call (filter, bucket, built-in handler, result cache or server); false when the
    // name resolved to nothing. allInputs sends every input text (the asynchronous form), else the first.
    bool ComputeValue(std::string_view outputField, int resultIndex, bool allInputs, base::FieldValue& out);

    std::string name_;
    std::vector<std::string> inputs_;
    int uncalculated_ = 0;
    ChipDefinition* definition_ = nullptr;
    const buckets::Meta* metadata_ = nullptr;
    buckets::GenericBucket* bucket_ = nullptr;
    std::unique_ptr<buckets::GenericBucketFilter> filter_;
    net::KexoLibClient scratch_;  // "TEMP": field 200 when an input chose a server
    std::string serverText_;
};

}  // namespace chips
