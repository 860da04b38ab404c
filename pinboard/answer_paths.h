// The answer paths of the "Pinboard" function besides the native query: the local table of a pinboard,
// the HTTP pinboard query, and the pinboard catalogue that the native query consults for its filter
// parameter. Implemented by local_tables.cpp, http_query.cpp and pinboard_catalogue.cpp; until those
// exist, answer_paths_default.cpp gives answers that always fall through (delete it when they land).
//
// None of these completes the asynchronous call: they fill the result record and the pinboard function
// completes the call exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "addin/xl_api.h"

namespace net {
class KexoLibClient;
struct ServersDef;
}  // namespace net

namespace pinboard {

struct KexoLibPinboardDefinition;
struct PinboardServerEntry;

// One call's arguments. Null arguments arrive as empty views.
struct PinboardArgs {
    std::string_view name;
    std::string_view p[6];  // P1 to P6
    std::string_view row;
    std::string_view column;
    std::string_view serverOverride;
};

// The per-server state of def for server: the existing one, or a new one when create is set; null when
// missing and create is not set.
PinboardServerEntry* FindServerEntry(KexoLibPinboardDefinition& def, net::ServersDef& server, bool create);

// Stores the local processing mode (field 60 of an answer, not 0) that server reported for def.
void RecordLocalProcessingMode(KexoLibPinboardDefinition& def, net::ServersDef& server, std::int32_t mode);

// Answers the call from the entry's local table. request is the call's "PREQ" description. On true, result
// (a record from AllocResult12, type and xlbitDLLFree already set) holds the answer; on false result is
// unchanged and the caller goes on to the next path.
bool TryLocalTableAnswer(PinboardServerEntry& entry, const PinboardArgs& args, const net::KexoLibClient& request,
                         xl::XLOPER12* result);

// The HTTP pinboard query to server (the default server, which has a user name). Always leaves the answer
// in result: a value, or the error type (0x4010) with the error code it chose.
void HttpPinboardAnswer(net::ServersDef& server, const PinboardArgs& args, xl::XLOPER12* result);

// Looks the pinboard up in server's catalogue (loading the file or fetching the catalogue when needed;
// currentCount says to use the descriptions held now without loading). True when listed, with its
// parameter kinds (one character per parameter, "F" a filter) in kinds when kinds is not null.
bool CataloguePinboardKinds(net::ServersDef& server, std::string_view name, bool currentCount, std::string* kinds);

}  // namespace pinboard
