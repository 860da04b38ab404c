/*
 * Builds the reference value lists from server buckets: FetchUnidomEntries sends one bucket
 * request and ReadUnidomEntries turns its DATS rows into entries. Departments, locations and
 * write-off codes load synchronously through LoadServerList, while LoadProducts reuses the
 * process-wide products answer or starts a background fetch that stores it for later lists.
 * UnidomData guards its domain and entries with its own mutex because that fetch appends from
 * another thread, and the shared answer has a separate mutex.
 */
#include "retail/unidom_data.h"

#include <thread>

#include "base/executor.h"
#include "base/no_destructor.h"
#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/query_requests.h"
#include "net/transport/servers_def.h"

namespace retail {
namespace {

constexpr std::string_view kProductsBucket = "shopvane.elink.products";
constexpr std::string_view kDepartmentsBucket = "shopvane.elink.departments";
constexpr std::string_view kLocationsBucket = "shopvane.elink.locations";
constexpr std::string_view kWriteoffCodesBucket = "shopvane.elink.writeoffcodes";

// The products answer every products list shares. Several fetches may run at once (lists asked before
// the first answer came); each stores its answer and the last one stays.
struct ProductsAnswer {
    std::mutex lock;
    std::shared_ptr<const std::vector<UnidomEntry>> entries;
};

// A function-local static, so its construction is safe from whichever thread asks first.
ProductsAnswer& TheProductsAnswer() {
    static base::NoDestructor<ProductsAnswer> answer;
    return *answer;
}

net::KexoLibHost* ConnectionOf(net::ServersDef* server) { return server ? server->GetConnection() : nullptr; }

// The domain is set before fetching, so a failed list still reports its kind, with no entries.
void LoadServerList(UnidomData& list, std::int32_t domain, std::string_view bucket, net::ServersDef* server) {
    list.SetDomain(domain);
    std::vector<UnidomEntry> entries;
    if (!FetchUnidomEntries(ConnectionOf(server), bucket, entries)) return;
    list.Append(entries);
    // Entry 0 goes last and only after a real answer; it cannot clash with server rows, since the
    // reader drops rows numbered 0.
    if (domain == kDomainLocations) list.Append(0, kAllLocations);
}

}  // namespace

void UnidomData::SetDomain(std::int32_t domain) {
    std::lock_guard<std::mutex> g(lock_);
    domain_ = domain;
}

std::int32_t UnidomData::domain() const {
    std::lock_guard<std::mutex> g(lock_);
    return domain_;
}

void UnidomData::Append(std::int32_t number, std::string_view description) {
    std::lock_guard<std::mutex> g(lock_);
    entries_.push_back(UnidomEntry{number, std::string(description)});
}

void UnidomData::Append(const std::vector<UnidomEntry>& entries) {
    std::lock_guard<std::mutex> g(lock_);
    entries_.insert(entries_.end(), entries.begin(), entries.end());
}

std::vector<UnidomEntry> UnidomData::Entries() const {
    std::lock_guard<std::mutex> g(lock_);
    // A copy, so callers read it without holding the lock while the worker appends.
    return entries_;
}

std::size_t UnidomData::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return entries_.size();
}

std::vector<UnidomEntry> ReadUnidomEntries(const net::KexoLibClient& answer) {
    std::vector<UnidomEntry> entries;
    net::KexoLibClient row;
    // Each sub-record found lies further into the bounded answer, so the walk ends.
    for (int n = 0; answer.FindNested("DATS", n, row, false); ++n) {
        UnidomEntry e;
        // Rows without field 100 or numbered 0 are skipped, and so are rows without field 101 or
        // with an empty text; the 301-byte buffer cuts descriptions to 300 characters.
        if (!row.GetInt(100, 0, e.number) || e.number == 0) continue;
        char text[kMaxDescription + 1];
        if (!row.GetText(101, text, sizeof text, true) || text[0] == '\0') continue;
        e.description = text;
        entries.push_back(std::move(e));
    }
    return entries;
}

bool FetchUnidomEntries(net::KexoLibHost* host, std::string_view bucket, std::vector<UnidomEntry>& entries) {
    entries.clear();
    if (host == nullptr) return false;
    net::BucketRequest request(host);
    request.SetBucketName(bucket);
    net::KexoLibErrorBlock error;
    // No reply, or a reply whose type is empty or "QERR", is a failure and leaves entries cleared.
    if (request.Execute(error) == 0) return false;
    const std::string_view type = request.client().AnswerType();
    if (type.empty() || type == "QERR") return false;
    entries = ReadUnidomEntries(request.client());
    return true;
}

void LoadDepartments(UnidomData& list, net::ServersDef* server) {
    LoadServerList(list, kDomainDepartments, kDepartmentsBucket, server);
}

void LoadLocations(UnidomData& list, net::ServersDef* server) {
    LoadServerList(list, kDomainLocations, kLocationsBucket, server);
}

void LoadWriteoffCodes(UnidomData& list, net::ServersDef* server) {
    LoadServerList(list, kDomainWriteoffCodes, kWriteoffCodesBucket, server);
}

void LoadProducts(const std::shared_ptr<UnidomData>& list, net::ServersDef* server, ProductsArrived onArrived) {
    if (!list) return;
    list->SetDomain(kDomainProducts);
    // A stored answer fills the list on the calling thread and no request is made, even when
    // server is null.
    if (auto shared = SharedProductsAnswer()) {
        list->Append(*shared);
        return;
    }
    net::KexoLibHost* host = ConnectionOf(server);  // shared hosts live for the whole process
    if (host == nullptr) return;
    // The worker holds only a weak_ptr, so it never keeps a closed wizard's list alive.
    std::weak_ptr<UnidomData> asked = list;
    // Nothing escapes the worker: a failure is traced and the list simply stays empty.
    base::Background().Start("products list", [host, asked, onArrived = std::move(onArrived)] {
        {
            auto entries = std::make_shared<std::vector<UnidomEntry>>();
            // A failed fetch stores nothing, so the next products list tries again.
            if (!FetchUnidomEntries(host, kProductsBucket, *entries)) return;
            {
                ProductsAnswer& answer = TheProductsAnswer();
                std::lock_guard<std::mutex> g(answer.lock);
                // When fetches overlap, each replaces the pointer with its own vector; the last
                // one stays.
                answer.entries = entries;
            }
            // The answer is stored before this check, so a list that is gone still leaves it for
            // later lists; onArrived runs only when a list was filled.
            if (auto target = asked.lock()) {
                target->Append(*entries);
                if (onArrived) onArrived();
            }
        }
    });
}

// The caller's copy of the pointer keeps that vector alive even if it is later replaced or reset.
std::shared_ptr<const std::vector<UnidomEntry>> SharedProductsAnswer() {
    ProductsAnswer& answer = TheProductsAnswer();
    std::lock_guard<std::mutex> g(answer.lock);
    return answer.entries;
}

void ResetProductsAnswerForTest() {
    ProductsAnswer& answer = TheProductsAnswer();
    std::lock_guard<std::mutex> g(answer.lock);
    answer.entries.reset();
}

}  // namespace retail
