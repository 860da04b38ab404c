/*
 * Answers a pinboard call over HTTP. PinboardHttpUrl builds the URL. PinboardHttpAnswer looks that
 * URL up, written backwards, in the memory that HttpAnswersFor gives for the server, and fetches
 * only on a miss or an empty remembered answer, turning the XML body into a "PINR" record.
 * SetResultFromField3 then turns field 3 of that record into the cell value. Each memory pairs a
 * most-recently-used list with a hash index of views into the list's keys, both guarded by one
 * mutex.
 */
#include "pinboard/http_query.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "base/no_destructor.h"
#include "net/kexo_client.h"
#include "net/kexo_field.h"
#include "net/transport/http_transport.h"
#include "net/transport/transport_trace.h"
#include "pinboard/http_query.h"
#include "pinboard/pinboard_answer.h"
#include "xl/excel_text.h"
#include "xl/result_value.h"

namespace pinboard {

namespace {

// The library's error-log code for a failed HTTP pinboard query.
constexpr long kHttpQueryErrorCode = 616160708;

void SetError(xl::XLOPER12* result, int err) {
    result->xltype = xl::xltypeErr | xl::xlbitDLLFree;
    result->val.err = err;
}

void SetNumber(xl::XLOPER12* result, double v) {
    result->xltype = xl::xltypeNum | xl::xlbitDLLFree;
    result->val.num = v;
}

}  // namespace

// Example: name "shop.sales" with P1 "A", P2 "B" and P6 "F" gives
// "/KEXO/PINB?19=shop.sales&20=p1=A&p2=B&p6=F"; an empty P1 still leaves P2 its leading ampersand.
std::string PinboardHttpUrl(std::string_view name, const std::array<std::string_view, 6>& params) {
    static constexpr const char* kPrefix[6] = {"p1=", "&p2=", "&p3=", "&p4=", "&p5=", "&p6="};
    std::string url = "/KEXO/PINB?19=";
    url.append(name);
    url += "&20=";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].empty()) continue;
        url += kPrefix[i];
        url.append(params[i]);
    }
    if (url.size() > kHttpUrlMax) url.resize(kHttpUrlMax);
    return url;
}

bool HttpAnswerMemory::Find(const std::string& backwardUrl, std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = index_.find(backwardUrl);
    if (it == index_.end()) return false;
    // Moving the node to the front marks it most recently used without copying it, and the index
    // still points at it because list iterators survive a splice.
    order_.splice(order_.begin(), order_, it->second);
    bytes = it->second->bytes;
    return true;
}

void HttpAnswerMemory::EraseLocked(Order::iterator it) {
    // The cost is taken and the index entry erased before the node goes, because the index key is
    // a view of the node's own string.
    bytes_ -= Cost(it->key, it->bytes);
    index_.erase(std::string_view(it->key));
    order_.erase(it);
}

void HttpAnswerMemory::Store(const std::string& backwardUrl, std::vector<std::uint8_t> bytes) {
    std::lock_guard<std::mutex> g(lock_);
    // A replaced key is removed first, so its old cost leaves bytes_ and it is counted once; if
    // the new answer then proves too big to keep, the old one stays gone.
    if (auto it = index_.find(backwardUrl); it != index_.end()) EraseLocked(it->second);
    const std::size_t cost = Cost(backwardUrl, bytes);
    if (cost > cap_) return;
    while (!order_.empty() && bytes_ + cost > cap_) EraseLocked(std::prev(order_.end()));
    order_.push_front(Entry{backwardUrl, std::move(bytes)});
    // The index must view the key copy inside the list node, not the caller's string, so that the
    // view lives exactly as long as the entry.
    index_.emplace(std::string_view(order_.front().key), order_.begin());
    bytes_ += cost;
}

std::size_t HttpAnswerMemory::Size() {
    std::lock_guard<std::mutex> g(lock_);
    return order_.size();
}

std::size_t HttpAnswerMemory::Bytes() {
    std::lock_guard<std::mutex> g(lock_);
    return bytes_;
}

HttpAnswerMemory& HttpAnswersFor(const net::ServersDef& def) {
    struct Memories {
        std::mutex lock;
        std::unordered_map<std::string, std::unique_ptr<HttpAnswerMemory>> byServer;
    };
    // The map is never destroyed, so a returned reference stays usable for the life of the
    // process; its lock guards only finding or creating the slot, and each memory has its own
    // lock.
    static base::NoDestructor<Memories> memories;
    // The user name ends the key: "\n" cannot occur in a host name.
    const net::ServerLogin login = def.Login();
    std::string key = login.host + ":" + std::to_string(login.port) + "\n" + login.userName;
    std::lock_guard<std::mutex> g(memories->lock);
    auto& slot = memories->byServer[key];
    if (!slot) slot = std::make_unique<HttpAnswerMemory>();
    return *slot;
}

std::vector<std::uint8_t> PinboardHttpAnswer(const net::ServersDef& def, const std::string& url, bool* sent) {
    if (sent != nullptr) *sent = false;
    const std::string backward(url.rbegin(), url.rend());
    HttpAnswerMemory& memory = HttpAnswersFor(def);
    std::vector<std::uint8_t> record;
    // The found flag is not needed: a miss and a remembered empty answer both leave record empty
    // and lead to a fresh request.
    memory.Find(backward, record);
    if (!record.empty()) return record;

    if (sent != nullptr) *sent = true;
    std::vector<std::uint8_t> body;
    std::string errorText;
    const net::AuthenticatedGet got = net::HttpGetRecordAuthenticated(def, url, body, errorText, kHttpBodyMax);
    if (got == net::AuthenticatedGet::kFailed) {
        char line[160];
        std::snprintf(line, sizeof line, "HTTP pinboard query failed: %ld 0 ", kHttpQueryErrorCode);
        net::TransportTrace(std::string(line) + errorText + "\n");
    }
    // Only a received, non-empty body yields a record; otherwise record stays empty, is stored
    // anyway, and is fetched again on the next call.
    if (got == net::AuthenticatedGet::kReceived && !body.empty()) {
        net::KexoLibClient working;
        working.BeginRecord("PINR");
        working.FromXml(net::AsText(net::ByteRange(body)));
        net::ByteRange bytes = working.TxBuffer();
        record.assign(bytes.begin(), bytes.end());
    }
    memory.Store(backward, record);
    return record;
}

bool SetResultFromField3(net::ByteRange record, xl::XLOPER12* result) {
    net::FieldWalker walker(net::RecordFields(record));
    net::KexoField field;
    base::FieldValue value;
    while (walker.Next(field, &value)) {
        // Only the first field with id 3 is considered: each case either returns or breaks, and
        // the break after the switch leaves the loop.
        if (field.id != 3) continue;
        switch (field.type) {
            case 'E':
                if (field.length < 4) break;
                SetNumber(result, static_cast<double>(net::LoadI32(field.data)));
                return true;
            case 'I':
                if (field.length < 8) break;
                // The 8-byte integer counts ten-thousandths: 12345678 gives 1234.5678.
                SetNumber(result, static_cast<double>(static_cast<std::int64_t>(net::LoadU64(field.data))) / 10000.0);
                return true;
            case 'i': {
                if (field.length < 8) break;
                double v;
                std::memcpy(&v, field.data, sizeof v);
                SetNumber(result, v);
                return true;
            }
            case 's':
                xl::SetResultValue12(result, value);
                result->xltype |= xl::xlbitDLLFree;
                return true;
            case 'y': {
                const std::string text = TimestampText(field.data, field.length);
                xl::SetResultText12(result, text.c_str(), static_cast<int>(text.size()));
                result->xltype |= xl::xlbitDLLFree;
                return true;
            }
            case 'A':
                // An existing error result keeps its code; any other result becomes #N/A.
                if (xl::BaseType(result->xltype) != xl::xltypeErr) SetError(result, xl::xlerrNA);
                return false;
            default:
                break;
        }
        break;
    }
    SetError(result, xl::xlerrNA);
    return false;
}

void PinboardHttpQuery(const net::ServersDef& def, std::string_view name, const std::array<std::string_view, 6>& params,
                       xl::XLOPER12* result) {
    const std::string url = PinboardHttpUrl(name, params);
    const std::vector<std::uint8_t> record = PinboardHttpAnswer(def, url);
    SetResultFromField3(net::ByteRange(record), result);
}

void HttpPinboardAnswer(net::ServersDef& server, const PinboardArgs& args, xl::XLOPER12* result) {
    std::array<std::string_view, 6> params;
    for (std::size_t i = 0; i < params.size(); ++i) params[i] = args.p[i];
    PinboardHttpQuery(server, args.name, params, result);
}

}  // namespace pinboard
