// The HTTP form of a pinboard query, used when the default server is reached with a user name: a GET of
// "/KEXO/PINB?19=<name>&20=p1=..&p2=.." with Basic authorisation, answered with the XML text form of a
// record. Answers are remembered per server in memory, keyed by the URL written backwards, so a second
// identical call sends nothing. An empty answer (failed exchange, bad status, empty body) is stored too
// and asked again on the next call. The memory is bounded (HttpAnswerMemory): the answers used least
// recently make way, and a call whose answer was dropped simply asks the server again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/byte_range.h"
#include "net/transport/servers_def.h"
#include "pinboard/pinboard_args.h"
#include "xl/xl_api.h"

namespace pinboard {

// Longest URL built (the rest of the parameters is cut).
inline constexpr std::size_t kHttpUrlMax = 2899;
// Largest body read; a longer body is cut there.
inline constexpr std::size_t kHttpBodyMax = 0x12BFFFFF;

// The query URL, unescaped: "/KEXO/PINB?19=%s&20=" then "p1=" P1, "&p2=" P2 ... "&p6=" P6 for each
// non-empty parameter, at most kHttpUrlMax characters. (Bytes that cannot stand in a request line are
// percent-encoded only when the request is sent.)
std::string PinboardHttpUrl(std::string_view name, const std::array<std::string_view, 6>& params);

// What one server's answer memory may hold: 32 MiB, counting each entry as its key, its answer bytes
// and kHttpAnswerEntryOverhead for the bookkeeping around them.
inline constexpr std::size_t kHttpAnswerMemoryCap = 32u << 20;
inline constexpr std::size_t kHttpAnswerEntryOverhead = 160;

// The remembered answers of one server: backward URL -> record bytes (possibly none), least recently
// used first out once the entries together would cost more than the cap. An answer that alone costs more
// than the cap is not kept.
class HttpAnswerMemory {
public:
    explicit HttpAnswerMemory(std::size_t capBytes = kHttpAnswerMemoryCap) : cap_(capBytes) {}
    HttpAnswerMemory(const HttpAnswerMemory&) = delete;
    HttpAnswerMemory& operator=(const HttpAnswerMemory&) = delete;

    // True when the URL has a stored answer; bytes receives it (possibly empty). A found answer becomes
    // the most recently used.
    bool Find(const std::string& backwardUrl, std::vector<std::uint8_t>& bytes);
    void Store(const std::string& backwardUrl, std::vector<std::uint8_t> bytes);
    std::size_t Size();
    // What the entries cost together, as counted against the cap.
    std::size_t Bytes();

    // The cost of one entry.
    static std::size_t Cost(const std::string& key, const std::vector<std::uint8_t>& bytes) {
        return key.size() + bytes.size() + kHttpAnswerEntryOverhead;
    }

private:
    struct Entry {
        std::string key;
        std::vector<std::uint8_t> bytes;
    };
    using Order = std::list<Entry>;  // most recently used first

    void EraseLocked(Order::iterator it);

    const std::size_t cap_;
    std::mutex lock_;
    Order order_;
    std::unordered_map<std::string_view, Order::iterator> index_;  // views of the keys held in order_
    std::size_t bytes_ = 0;
};

// The memory of a server. Kept per host, port and user name, for the life of the process, so that an
// entry edited to another address or user starts afresh and one user's answers never serve another.
HttpAnswerMemory& HttpAnswersFor(const net::ServersDef& def);

// The answer record for the URL: from the server's memory, else fetched (and stored). Returns the
// record bytes of a "PINR" record read from the XML body, or none. sent tells whether a request went
// out.
std::vector<std::uint8_t> PinboardHttpAnswer(const net::ServersDef& def, const std::string& url, bool* sent = nullptr);

// Sets result from field 3 of the record: "E" / "I" (ten-thousandths) / "i" as a number, "s" as text,
// "y" as "%d-%b-%Y %H:%M.%S" text; "A" leaves the error result unchanged. Without field 3 or for another
// type the result is the error value. Results carry the DLL-free bit. True when a value was set.
bool SetResultFromField3(net::ByteRange record, xl::XLOPER12* result);

// The whole HTTP pinboard call: builds the URL, answers from memory or the server and sets result (the
// caller completes the call). Row, column and server override are not used by this form of the query.
// A failed exchange or an answer without a usable field 3 gives #N/A.
void PinboardHttpQuery(const net::ServersDef& def, std::string_view name, const std::array<std::string_view, 6>& params,
                       xl::XLOPER12* result);

// The HTTP pinboard query to server (the default server, which has a user name). Always leaves the answer
// in result: a value, or the error type (0x4010) with the error code it chose.
void HttpPinboardAnswer(net::ServersDef& server, const PinboardArgs& args, xl::XLOPER12* result);

}  // namespace pinboard
