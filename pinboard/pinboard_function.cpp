/*
 * Answers one Pinboard worksheet call into an Excel result record. An empty name gives #VALUE!.
 * Otherwise the call is counted against the name's definition and answered in this order of
 * preference: a local table of the default server when no server override is given, then HTTP when
 * the default server has a login user name, else a native query after consulting the catalogue. A
 * query error becomes #NAME? and a failure or any exception #N/A; paths that find no host or
 * cannot send leave the result as the caller set it.
 */
#include "pinboard/pinboard_function.h"

#include "base/app_services.h"
#include "base/performance_counter.h"
#include "base/trace.h"
#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/query_requests.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "net/wire_fields.h"
#include "pinboard/http_query.h"
#include "pinboard/local_tables.h"
#include "pinboard/pinboard_answer.h"
#include "pinboard/pinboard_catalogue.h"
#include "pinboard/pinboard_definition.h"
#include "pinboard/pinboard_request.h"
#include "platform/process_ids.h"
#include "xl/boundary.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"

namespace pinboard {
namespace {

constexpr int kFailedCode = xl::xlerrNA;

// xlbitDLLFree tells Excel that the add-in frees the value after Excel has copied it.
void SetError(xl::XLOPER12* result, int code) {
    result->xltype = xl::xltypeErr | xl::xlbitDLLFree;
    result->val.err = code;
}

// Numbers and text carry the value with xlbitDLLFree added; a query error becomes #NAME? and a
// failure #N/A.
void SetValue(xl::XLOPER12* result, const PinboardValue& value) {
    switch (value.kind) {
    case PinboardValue::Kind::Number:
        result->xltype = xl::xltypeNum | xl::xlbitDLLFree;
        result->val.num = value.number;
        break;
    case PinboardValue::Kind::Text:
        xl::SetResultText12(result, value.text.data(), static_cast<int>(value.text.size()));
        result->xltype |= xl::xlbitDLLFree;
        break;
    case PinboardValue::Kind::QueryError: SetError(result, xl::xlerrName); break;
    case PinboardValue::Kind::Failed: SetError(result, kFailedCode); break;
    }
}

void TraceRequest(const PinboardArgs& args) {
    // Nothing is formatted unless tracing is on; parameters print with 1-based numbers, and empty
    // ones are skipped.
    if (!base::IsTracing()) return;
    base::TraceWritef("Pinboard Request: %.*s\n", static_cast<int>(args.name.size()), args.name.data());
    for (int i = 0; i < 6; ++i)
        if (!args.p[i].empty())
            base::TraceWritef(" p%d=%.*s\n", i + 1, static_cast<int>(args.p[i].size()), args.p[i].data());
}

// The native query on the chosen connection.
void NativeAnswer(KexoLibPinboardDefinition& def, const PinboardArgs& args, net::ServersDef* defaultServer,
                  xl::XLOPER12* result) {
    const std::uint32_t runOptions = static_cast<std::uint32_t>(base::App().RunOptions());
    // The default connection is prepared when run options ignore the override or no override is
    // given.
    const bool usesDefault = (runOptions & base::kRunOptionIgnoreServerOverride) != 0 || args.serverOverride.empty();
    if (usesDefault && defaultServer != nullptr) defaultServer->GetConnection();  // the main connection made ready

    net::ChooseResult chosen = net::ChooseResult::Ok;
    net::KexoLibHost* host = net::ServerList::Instance().ChooseHost(args.serverOverride, runOptions,
                                                                   platform::CurrentThreadId(), chosen);
    if (host == nullptr) {
        base::TraceWrite("ERROR, No Server\n");
        return;
    }

    // Protocol kV2 is set on the host before the query is built on it.
    host->set_protocol(net::Protocol::kV2);
    net::PinboardQuery query(host, kPinboardService);
    bool isAddress = false;
    // isAddress, filled by the send, is passed on to ReadPinboardAnswer.
    if (!SendPinboardQuery(query, args, defaultServer, isAddress)) return;

    const net::KexoLibClient& answer = query.client();
    if (IsQueryError(answer)) {
        SetError(result, xl::xlerrName);
        return;
    }
    if (base::IsTracing()) {
        base::TraceWrite("ResultField Fetched\n");
        base::TraceDump(answer.ReplyStart(), answer.ReplyLength());
    }
    std::int32_t mode = 0;
    // A nonzero local-processing mode is recorded for this definition and the default server; zero
    // or an absent field records nothing.
    if (answer.GetInt(net::wire::pinb::kLocalProcessing, mode) && mode != 0 && defaultServer != nullptr)
        RecordLocalProcessingMode(def, *defaultServer, mode);

    SetValue(result, ReadPinboardAnswer(answer, isAddress, 0));
}

}  // namespace

std::atomic<std::int64_t>& PinboardCallCount() {
    // A function-local static is initialized once, even under concurrent first calls.
    static std::atomic<std::int64_t> count{0};
    return count;
}

void AnswerPinboard(const PinboardArgs& args, xl::XLOPER12* result) {
    try {
        if (args.name.empty()) {
            SetError(result, xl::xlerrValue);
            return;
        }
        net::KexoLibClient description;
        BuildPinboardDescription(args, description);

        KexoLibPinboardDefinition& def = FindOrCreatePinboardDefinition(args.name);
        base::VtsPerformanceActivity activity(*def.counter);
        activity.SetEvidence(args.name);
        def.useCount.fetch_add(1, std::memory_order_relaxed);
        TraceRequest(args);

        net::ServersDef* defaultServer = net::ServerList::Instance().Default();
        // Local tables are tried only without an override, for the default server, and only when
        // FindServerEntry returns an entry.
        if (args.serverOverride.empty() && defaultServer != nullptr) {
            if (PinboardServerEntry* entry = FindServerEntry(def, *defaultServer, false)) {
                if (TryLocalTableAnswer(*entry, args, description, result)) {
                    // User counter 0 counts answers given from a local table.
                    def.counter->AddUserCounter(0, 1);
                    return;
                }
            }
        }
        // A default server with a login user name is answered over HTTP and never by the native
        // query.
        if (defaultServer != nullptr && !defaultServer->Login().userName.empty()) {
            HttpPinboardAnswer(*defaultServer, args, result);
            return;
        }
        // The catalogue lookup's result is discarded; only the call itself is made here.
        if (defaultServer != nullptr) CataloguePinboardKinds(*defaultServer, args.name, false, nullptr);
        NativeAnswer(def, args, defaultServer, result);
    } catch (...) {
        // Any exception, of any type, ends as #N/A, the same code as a failed answer.
        base::TraceWrite("GENERIC ERROR CAUGHT\n");
        SetError(result, kFailedCode);
    }
}

}  // namespace pinboard
