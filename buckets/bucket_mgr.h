// Bucket queries of "Bucket" (exported as BWLVT_Bucket): one query per bucket name (ignoring case) and
// condition text, kept for the life of the add-in. A query asks the server again only when its
// conditions change or a bucket parameter it refers to changes value; the parameters' values are not
// sent, they only make the query ask again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "buckets/legacy_result.h"
#include "net/kexo_client.h"
#include "xl/xl_api.h"

namespace buckets {

class BucketMgr {
public:
    BucketMgr(std::string name, std::string conditionText);

    const std::string& name() const { return name_; }
    const std::string& conditionText() const { return conditionText_; }
    bool hasAnswer() const;

    // Follows parameter reference A (slot 0) or B (slot 1): a new reference, or a new value of the
    // parameter it names, drops the current answer.
    void WatchParameter(int slot, std::string_view reference);
    // Asks the current server when the conditions changed or there is no answer.
    void Refresh();
    // The field whose id the decimal text names, from the current answer; the text of one space when
    // there is none.
    xl::XLOPER* ReadField(std::string_view fieldIdText, LegacyResult& result) const;

    // The conditions sent: the condition text, or for a filter reference the filter's first three
    // parameters joined.
    std::string Conditions() const;

private:
    struct Watched {
        std::string reference;
        std::string lastValue;
    };

    std::string name_;
    std::string conditionText_;
    std::string lastConditions_;
    Watched parameters_[2];
    std::unique_ptr<net::KexoLibClient> request_;  // the last request; after execution it holds the answer
};

// The whole worksheet call. An empty name gives #NAME?.
xl::XLOPER* AnswerBucket(std::string_view bucketName, std::string_view fieldIdText, std::string_view conditionText,
                         std::string_view parameterA, std::string_view parameterB);

}  // namespace buckets
