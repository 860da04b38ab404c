// UnidomData: one reference value list (products, departments, locations or write-off codes) that the
// Pinboard Wizard offers for a parameter. Each list is one "BUCK" request for a server bucket whose rows
// ("DATS" sub-records) carry the number in field 100 and the description in field 101.
//
// Products are many and slow to fetch, so they are fetched once per process on a background thread and
// the answer is shared by every products list afterwards. A list waiting for that answer is held by the
// caller through a shared_ptr; the fetching thread keeps only a weak_ptr, so a list whose wizard closed
// before the answer arrived is simply not filled (the answer is still kept for the next list).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace net {
class KexoLibClient;
class KexoLibHost;
struct ServersDef;
}  // namespace net

namespace retail {

inline constexpr std::int32_t kDomainProducts = 5000;
inline constexpr std::int32_t kDomainDepartments = 5006;
inline constexpr std::int32_t kDomainLocations = 5007;
inline constexpr std::int32_t kDomainWriteoffCodes = 5010;

inline constexpr std::size_t kMaxDescription = 300;
inline constexpr const char* kAllLocations = "All Locations";

struct UnidomEntry {
    std::int32_t number = 0;
    std::string description;
};

class UnidomData {
public:
    UnidomData() = default;
    UnidomData(const UnidomData&) = delete;
    UnidomData& operator=(const UnidomData&) = delete;

    void SetDomain(std::int32_t domain);
    std::int32_t domain() const;
    void Append(std::int32_t number, std::string_view description);
    void Append(const std::vector<UnidomEntry>& entries);
    // A copy of the entries, in answer order (the products thread may append at any time).
    std::vector<UnidomEntry> Entries() const;
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    std::int32_t domain_ = 0;
    std::vector<UnidomEntry> entries_;
};

// The rows of a bucket answer held by answer: for each "DATS" sub-record in order, field 100 (number)
// and field 101 (description, at most 300 characters); rows with number 0 or no description are left out.
std::vector<UnidomEntry> ReadUnidomEntries(const net::KexoLibClient& answer);

// Asks host for the bucket; false when there is no host or no answer (entries then empty).
bool FetchUnidomEntries(net::KexoLibHost* host, std::string_view bucket, std::vector<UnidomEntry>& entries);

// The server lists: the list gets its domain number, then the server's entries. Without a connection or an
// answer it stays empty. Locations end with the entry 0 "All Locations" when an answer came.
void LoadDepartments(UnidomData& list, net::ServersDef* server);
void LoadLocations(UnidomData& list, net::ServersDef* server);
void LoadWriteoffCodes(UnidomData& list, net::ServersDef* server);

// Products: filled at once from the shared answer when it exists; otherwise a background thread fetches it
// and, when it arrives, keeps it for every later list, fills this list if it still exists and then calls
// onArrived (on that thread; the wizard uses it to show the new entries). Returns at once.
using ProductsArrived = std::function<void()>;
void LoadProducts(const std::shared_ptr<UnidomData>& list, net::ServersDef* server, ProductsArrived onArrived = {});

// The shared products answer, or null when none has arrived yet.
std::shared_ptr<const std::vector<UnidomEntry>> SharedProductsAnswer();
// Forgets the shared products answer.
void ResetProductsAnswerForTest();

}  // namespace retail
