#include "buckets/bucket_mgr.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/app_services.h"
#include "base/ascii.h"
#include "base/no_destructor.h"
#include "base/trace.h"
#include "buckets/bucket_answer.h"
#include "buckets/bucket_conditions.h"
#include "buckets/bucket_parameter.h"
#include "buckets/decimal_text.h"
#include "buckets/filter_data.h"
#include "net/kexo_error_block.h"
#include "net/transport/client_execute.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "net/transport/transport_settings.h"
#include "net/wire_fields.h"

namespace buckets {

using base::EqualNoCase;
namespace {

// The function is meant for Excel's main thread; the lock keeps the list sound should a workbook
// register it otherwise.
struct QueryList {
    std::mutex lock;
    std::vector<std::unique_ptr<BucketMgr>> entries;
};

QueryList& TheQueryList() {
    static base::NoDestructor<QueryList> list;
    return *list;
}

BucketMgr& FindOrAddQuery(QueryList& list, std::string_view name, std::string_view conditionText) {
    for (const auto& query : list.entries)
        if (EqualNoCase(query->name(), name) && query->conditionText() == conditionText) return *query;
    list.entries.push_back(std::make_unique<BucketMgr>(std::string(name), std::string(conditionText)));
    return *list.entries.back();
}

}  // namespace

BucketMgr::BucketMgr(std::string name, std::string conditionText)
    : name_(std::move(name)), conditionText_(std::move(conditionText)) {}

bool BucketMgr::hasAnswer() const { return request_ != nullptr && request_->ReplyLength() > 0; }

void BucketMgr::WatchParameter(int slot, std::string_view reference) {
    if (slot < 0 || slot > 1) return;
    Watched& w = parameters_[slot];
    if (w.reference != reference) {
        w.reference.assign(reference);
        request_.reset();
        w.lastValue.clear();
    }
    if (w.reference.empty()) return;
    if (auto value = BucketParameterValue(w.reference); value && *value != w.lastValue) {
        w.lastValue = *value;
        request_.reset();
    }
}

std::string BucketMgr::Conditions() const {
    const auto filter = FindFilter(conditionText_);
    if (!filter) return conditionText_;
    std::string joined;
    for (int i = 0; i < 3; ++i)
        if (filter->p[i]) joined += *filter->p[i];
    return joined;
}

void BucketMgr::Refresh() {
    net::ServersDef* server = net::ServerList::Instance().Default();
    if (server == nullptr) {
        base::TraceWrite("ERROR, No Server\n");
        return;
    }
    net::KexoLibHost* host = server->GetConnection();
    if (host == nullptr) return;
    base::App().CountRequest();
    base::TraceWrite(" Creating bucket\n");

    std::string conditions = Conditions();
    if (conditions == lastConditions_ && hasAnswer()) return;
    lastConditions_ = std::move(conditions);
    request_ = std::make_unique<net::KexoLibClient>();
    request_->AttachHost(host);
    request_->SetReceiveTimeout(net::WorksheetReceiveTimeoutSeconds());
    if (base::IsTracing()) request_->SetTrace(true);
    request_->BeginRecord("BUCK");
    request_->AddString(net::wire::buck::kName, name_);
    for (const std::string& condition : BucketConditionFields(lastConditions_)) request_->AddString(net::wire::buck::kCondition, condition);
    net::KexoLibErrorBlock error;
    net::ExecuteClient(*request_, error);
    request_->AttachHost(nullptr);
}

xl::XLOPER* BucketMgr::ReadField(std::string_view fieldIdText, LegacyResult& result) const {
    const std::int64_t n = LeadingDecimal(fieldIdText);
    if (hasAnswer() && n > 0 && n <= INT32_MAX) {
        if (auto value = FindAnswerField(net::FirstRecord(request_->Reply()), static_cast<std::int32_t>(n)))
            return SetLegacyFieldValue(result, *value);
    }
    return result.SetText(" ");
}

xl::XLOPER* AnswerBucket(std::string_view bucketName, std::string_view fieldIdText, std::string_view conditionText,
                         std::string_view parameterA, std::string_view parameterB) {
    thread_local LegacyResult result;
    if (bucketName.empty()) return result.SetError(xl::xlerrName);
    QueryList& list = TheQueryList();
    std::lock_guard<std::mutex> g(list.lock);
    BucketMgr& query = FindOrAddQuery(list, bucketName, conditionText);
    query.WatchParameter(0, parameterA);
    query.WatchParameter(1, parameterB);
    query.Refresh();
    return query.ReadField(fieldIdText, result);
}

}  // namespace buckets
