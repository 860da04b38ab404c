// Locally processed pinboards. A server that sends field 60 with a pinboard answer lets the add-in fetch
// that pinboard's whole table once, in the background, and answer later calls from it:
//   mode 1  "CAC1": P1 (as an integer) -> the table's own nested record, whose field 3 is the value
//   mode 2  "CAC2": one table per parameter string (P2..P6), P1 -> 32-bit integer
//   mode 3  "CAC3": as mode 2, P1 -> 8-byte real
// Per pinboard definition there is one PinboardServerEntry per server (newest first, never removed).
// Nothing is fetched unless "Enable local processing" (RunOptions bit 1) is on.
//
// Readers take no lock: a table becomes visible (filled bit, release order) only after its maps are
// complete, and additional tables are linked only once filled. Tables never change after that.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/byte_range.h"
#include "pinboard/pinboard_args.h"
#include "pinboard/pinboard_definition.h"
#include "xl/xl_api.h"

namespace net {
class KexoLibClient;
struct ServersDef;
}  // namespace net

namespace pinboard {

// Bucket count of a fill when the answer gives no size hint; larger hints are held to kMaxTableHint.
inline constexpr std::size_t kDefaultTableSize = 713;
inline constexpr std::size_t kMaxTableHint = 1048575;

struct PinboardLocalTable {
    static constexpr std::uint32_t kFilled = 1;
    static constexpr std::uint32_t kAdditional = 2;

    std::atomic<PinboardLocalTable*> next{nullptr};
    std::atomic<std::uint32_t> flags{0};
    std::string parameterKey;                   // modes 2 and 3: the parameter string fetched for
    std::vector<std::uint8_t> heldAnswer;       // mode 1: the fetched record; the record map points into it
    std::unordered_map<std::int32_t, std::size_t> recordMap;  // mode 1: key -> offset of the nested field
    std::unordered_map<std::int32_t, std::int32_t> integerMap;  // mode 2
    std::unordered_map<std::int32_t, double> numberMap;        // mode 3

    bool filled() const { return (flags.load(std::memory_order_acquire) & kFilled) != 0; }
};

struct PinboardServerEntry {
    std::string serverKey;  // host, or "host:port" when the port is not 80
    PinboardServerEntry* next = nullptr;
    KexoLibPinboardDefinition* definition = nullptr;
    std::atomic<std::int32_t> mode{0};      // 0 not yet reported, else 1, 2 or 3
    std::atomic<std::int32_t> fetching{0};  // 1 while a fetch is queued or running (stays 1 after a failed one)
    PinboardLocalTable firstTable;
    // Additional tables (modes 2 and 3) are owned here and chained from firstTable.
    std::vector<std::unique_ptr<PinboardLocalTable>> ownedTables;
};

// "host" when the port is 80, else "host:port".
std::string ServerKey(const net::ServersDef& server);

// The entry of definition for server: found by server key, else created at the list head when create.
PinboardServerEntry* FindServerEntry(KexoLibPinboardDefinition& definition, const net::ServersDef& server, bool create);

// Stores the mode a server reported in field 60.
void SetLocalMode(PinboardServerEntry& entry, std::int32_t mode);

// The parameter string of a "PREQ" request description: P2..P6 (fields 122..126), non-empty ones as
// "p%d=%s" joined with "&", with "&20=" in front when not empty. Not escaped.
std::string RequestParameterString(const net::KexoLibClient& request);

// Answers from the entry's tables. True when result now holds the answer (mode 1 with an absent key
// leaves the caller's error result as it is); false when the caller must ask a server. May queue a fetch.
bool TryLocalAnswer(PinboardServerEntry& entry, xl::XLOPER12* result, const net::KexoLibClient& request);

// Fills a table from a fetched answer record of type "CAC1", "CAC2" or "CAC3" (the caller makes the table
// visible). False, with the table untouched, for any other record.
bool FillTable(PinboardLocalTable& table, std::vector<std::uint8_t> answer, std::string& type);

// Stores a fetched table answer in the entry and makes it visible to readers (the fetch workers call this,
// then clear entry.fetching). "CAC1" fills the first table. "CAC2" and "CAC3" fill the first table or, once
// that is filled, a new additional table for request's parameter string, linked at the end of the chain.
// A table readers can see is never written again, so a "CAC1" answer for a filled first table is refused.
// Publishers are serialised; readers take no lock. False, with nothing changed, when nothing was stored.
bool PublishFetchedTable(PinboardServerEntry& entry, std::vector<std::uint8_t> answer,
                         const net::KexoLibClient& request);

// Stores the local processing mode (field 60 of an answer, not 0) that server reported for def.
void RecordLocalProcessingMode(KexoLibPinboardDefinition& def, net::ServersDef& server, std::int32_t mode);

// Answers the call from the entry's local table. request is the call's "PREQ" description. On true, result
// (a record from AllocResult12, type and xlbitDLLFree already set) holds the answer; on false result is
// unchanged and the caller goes on to the next path.
bool TryLocalTableAnswer(PinboardServerEntry& entry, const PinboardArgs& args, const net::KexoLibClient& request,
                         xl::XLOPER12* result);

}  // namespace pinboard
