// Reading a pinboard answer: the walk over its fields from the first (field 3 gives the value, field 70
// is passed over, field 71 answers an address request, anything else ends the walk), then the older
// single result value. Both pinboard functions read answers this way and differ only in how they
// deliver a failure.
#pragma once

#include <string>

namespace net {
class KexoLibClient;
}

namespace pinboard {

inline constexpr std::size_t kMaxOldText = 254;

struct PinboardValue {
    enum class Kind { Failed, QueryError, Number, Text };
    Kind kind = Kind::Failed;
    double number = 0;
    std::string text;
};

// True when an executed query's answer means the server does not know the pinboard: the answer has no
// record type (no reply record at all, or a type of zero bytes) or its type is "QERR".
bool IsQueryError(const net::KexoLibClient& answer);

// Reads the answer held by client (after a successful execute). Writes the trace lines of the walk when
// tracing is on. textLimit bounds a field 3 text (the older form keeps 254 characters; 0 means no bound).
PinboardValue ReadPinboardAnswer(const net::KexoLibClient& client, bool isAddress, std::size_t textLimit);

// The text of a 15-byte timestamp (16-bit year, then month, day, hour, minute, second as bytes):
// "%d-%b-%Y %H:%M.%S", or "Invalid DateTime" when the parts do not form a valid moment.
std::string TimestampText(const unsigned char* data, std::size_t length);

}  // namespace pinboard
