/*
 * Answers the old-style synchronous Pinboard call from one process-wide result record guarded by a
 * mutex. AnswerPinboardOld takes the lock, resets the record to the empty text and runs Ask, which
 * picks a host, sends the native query through SendPinboardQuery and stores the answer through
 * SetOldValue. Any exception is caught and leaves the empty text. The returned pointer refers to
 * the shared record, so what it holds is replaced by the next call.
 */
#include "pinboard/pinboard_old.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/no_destructor.h"
#include "base/trace.h"
#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/query_requests.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "pinboard/pinboard_answer.h"
#include "pinboard/pinboard_request.h"
#include "xl/boundary.h"

namespace pinboard {
namespace {

// Matches "grid" in any case: OR-ing 0x20 turns an ASCII capital into its lower-case letter, so
// "GRID" and "Grid" both match. The length check comes first, so the four-step loop never reads
// past the text.
bool IsGrid(std::string_view text) {
    if (text.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if ((text[i] | 0x20) != "grid"[i]) return false;
    return true;
}

// value.val.str points into text for string answers, so the two must live in the same record.
struct OldResult {
    std::mutex lock;  // serialises the calls
    xl::XLOPER value{};
    char text[264] = {};  // length byte, then at most 254 characters
};

OldResult& TheOldResult() {
    static base::NoDestructor<OldResult> r;
    return *r;
}

// Writes a length-prefixed string: the first byte holds the count, clipped to kMaxOldText, and the
// characters follow with no terminator. Example: "abc" stores 3, then 'a', 'b', 'c'.
void SetOldText(OldResult& r, std::string_view text) {
    const std::size_t n = std::min(text.size(), kMaxOldText);
    r.text[0] = static_cast<char>(n);
    text.copy(r.text + 1, n);
    r.value.xltype = xl::xltypeStr;
    r.value.val.str = r.text;
}

// Numbers and texts pass through and a query error becomes #NAME?. A failed answer becomes the
// empty text, the same as every other failure here.
void SetOldValue(OldResult& r, const PinboardValue& v) {
    switch (v.kind) {
    case PinboardValue::Kind::Number:
        r.value.xltype = xl::xltypeNum;
        r.value.val.num = v.number;
        break;
    case PinboardValue::Kind::Text: SetOldText(r, v.text); break;
    case PinboardValue::Kind::QueryError:
        r.value.xltype = xl::xltypeErr;
        r.value.val.err = xl::xlerrName;
        break;
    case PinboardValue::Kind::Failed: SetOldText(r, ""); break;
    }
}

// Host order: a "grid" override in any case, then any other non-empty override as a named host,
// then the default server's connection. Null when none of these exists.
net::KexoLibHost* ChooseOldHost(std::string_view serverOverride) {
    if (IsGrid(serverOverride)) return net::KexoLibHost::GridHost();
    if (!serverOverride.empty()) return net::ServerList::OverrideHost(serverOverride, {});
    net::ServersDef* def = net::ServerList::Instance().Default();
    return def ? def->GetConnection() : nullptr;
}

// Every early return leaves r untouched, so the empty text set by the caller stands for no server,
// a request that cannot be built, or a failed exchange.
void Ask(OldResult& r, const PinboardArgs& args) {
    if (base::IsTracing()) {
        base::TraceWritef("Pinboard Request: %.*s\n", static_cast<int>(args.name.size()), args.name.data());
        for (int i = 0; i < 6; ++i)
            if (!args.p[i].empty())
                base::TraceWritef(" p%d=%.*s\n", i + 1, static_cast<int>(args.p[i].size()), args.p[i].data());
    }
    net::KexoLibHost* host = ChooseOldHost(args.serverOverride);
    if (host == nullptr) {
        base::TraceWrite("ERROR, No Server\n");
        return;
    }
    // Looked up apart from the chosen host because the P6 catalogue check in SendPinboardQuery
    // uses the default server even when an override picks another host.
    net::ServersDef* defaultServer = net::ServerList::Instance().Default();
    host->set_protocol(net::Protocol::kV2);
    net::PinboardQuery query(host, kPinboardService);
    bool isAddress = false;
    if (!SendPinboardQuery(query, args, defaultServer, isAddress)) return;

    const net::KexoLibClient& answer = query.client();
    // A query error is stored before the reply is traced or read.
    if (IsQueryError(answer)) {
        SetOldValue(r, PinboardValue{PinboardValue::Kind::QueryError, 0, {}});
        return;
    }
    if (base::IsTracing()) {
        base::TraceWrite("ResultField Fetched\n");
        base::TraceDump(answer.ReplyStart(), answer.ReplyLength());
    }
    SetOldValue(r, ReadPinboardAnswer(answer, isAddress, kMaxOldText));
}

}  // namespace

xl::XLOPER* AnswerPinboardOld(const PinboardArgs& args) {
    OldResult& r = TheOldResult();
    // Held for the whole call, so two callers never write the shared record at once. A second
    // caller waits until the first query has finished.
    std::lock_guard<std::mutex> g(r.lock);
    // Reset first so the previous call's answer never shows through a failure of this one.
    SetOldText(r, "");
    try {
        Ask(r, args);
    } catch (...) {
        base::TraceWrite("GENERIC ERROR CAUGHT\n");
        // An exception may leave a half-written value, so it is reset to the empty text again.
        SetOldText(r, "");
    }
    return &r.value;
}

}  // namespace pinboard
