/*
 * Builds the two records of a Pinboard call: the "PREQ" description used for the local answer and
 * the native "PINB" query sent to the server. FillPinboardQuery chooses between the address layout
 * and the general parameter string. For the parameter string, CheckedP6 may replace P6 with a
 * filter line found through the default server's catalogue. SendPinboardQuery counts the request,
 * fills the query and executes it, and isAddress, set while filling, tells the caller how to read
 * the reply.
 */
#include "pinboard/pinboard_request.h"

#include "base/ascii.h"
#include "net/wire_fields.h"
#include "pinboard/pinboard_catalogue.h"

#include <charconv>

#include "base/app_services.h"
#include "base/trace.h"
#include "buckets/filter_data.h"
#include "net/kexo_client.h"
#include "net/transport/query_requests.h"
#include "net/transport/servers_def.h"

namespace pinboard {
namespace {

using base::EqualNoCase;

}  // namespace

void BuildPinboardDescription(const PinboardArgs& args, net::KexoLibClient& client) {
    // Reset first so fields of an earlier record in this client never mix into the new one.
    client.Reset();
    client.BeginRecord("PREQ");
    client.AddString(100, args.name);
    client.AddString(101, args.row);
    client.AddString(102, args.column);
    client.AddString(103, args.serverOverride);
    // Field 104 is the plain byte sum of the name with its case unchanged: "Ab" gives 65 + 98 =
    // 163.
    std::uint32_t sum = 0;
    for (char c : args.name) sum += static_cast<unsigned char>(c);
    client.AddInt(104, static_cast<std::int32_t>(sum));
    for (std::uint32_t i = 0; i < 6; ++i) client.AddString(121 + i, args.p[i]);
}

bool IsAddressRequest(std::string_view name) { return EqualNoCase(name, kAddressPinboard); }

std::optional<std::int32_t> RowColumnFieldValue(std::string_view text) {
    std::int32_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Rejects empty text, partly numeric text and values below 2. from_chars also refuses a number
    // too large for int32. Example: "3" sends 2, and "1" sends nothing.
    if (text.empty() || ec != std::errc() || ptr != end || v < 2) return std::nullopt;
    return v - 1;
}

std::string PinboardParameterString(const PinboardArgs& args, std::string_view p6Text) {
    std::string s;
    for (int i = 0; i < 5; ++i) {
        if (args.p[i].empty()) continue;
        // The '&' goes before every parameter except P1, so an empty P1 leaves a leading '&', as
        // in "&p2=b".
        if (i > 0) s += '&';
        s += 'p';
        s += static_cast<char>('1' + i);
        s += '=';
        s += args.p[i];
    }
    // P6 is tested on the raw argument but written from p6Text, which may be the filter line or
    // empty.
    if (!args.p[5].empty()) {
        s += "&p6=";
        s += p6Text;
    }
    return s;
}

std::string CheckedP6(const PinboardArgs& args, net::ServersDef* defaultServer) {
    std::string p6(args.p[5]);
    if (p6.empty()) return p6;
    // Each early return keeps the raw P6, and its trace line tells which check stopped the
    // replacement.
    if (defaultServer == nullptr) {
        base::TraceWrite("Server Not found");
        return p6;
    }
    std::string kinds;
    if (!CataloguePinboardKinds(*defaultServer, args.name, false, &kinds)) {
        base::TraceWrite("Pinboard not found");
        return p6;
    }
    // A sixth kind letter of 'F', as in "SSSSSF", marks P6 as a filter.
    if (kinds.size() >= 6 && kinds[5] == 'F') {
        // A text that names no filter has an empty filter line, and the empty line is what is sent.
        p6 = buckets::FilterLine(p6);
        base::TraceWrite("Filter Value is &p6=" + p6);
        return p6;
    }
    base::TraceWrite("Pinboard not filtered");
    return p6;
}

RequestBuild FillPinboardQuery(net::PinboardQuery& query, const PinboardArgs& args, net::ServersDef* defaultServer,
                               bool& isAddress) {
    query.SetPinboardName(args.name);
    isAddress = IsAddressRequest(args.name);
    // An address request sends P1 to P3 in fields of their own and no parameter string. P2 is
    // required, and P3 is dropped when longer than kMaxAddressP3.
    if (isAddress) {
        if (!args.p[0].empty()) query.SetText(net::wire::pinb::kAddressPart1, args.p[0]);
        if (args.p[1].empty()) return RequestBuild::AddressWithoutP2;
        query.SetText(net::wire::pinb::kAddressPart2, args.p[1]);
        if (!args.p[2].empty() && args.p[2].size() <= kMaxAddressP3) query.SetText(net::wire::pinb::kAddressPart3, args.p[2]);
    } else {
        query.SetText(net::wire::pinb::kParameters, PinboardParameterString(args, CheckedP6(args, defaultServer)));
    }
    query.SetInt(net::wire::pinb::kOptions, 1);
    query.SetInt(27, 141);
    // Row and column are sent only when RowColumnFieldValue accepts them; otherwise their fields
    // stay unset.
    if (auto row = RowColumnFieldValue(args.row)) query.SetInt(net::wire::pinb::kRow, *row);
    if (auto column = RowColumnFieldValue(args.column)) query.SetInt(net::wire::pinb::kColumn, *column);
    return RequestBuild::Ok;
}

bool SendPinboardQuery(net::PinboardQuery& query, const PinboardArgs& args, net::ServersDef* defaultServer,
                       bool& isAddress) {
    base::App().CountRequest();
    query.MarkCacheable();
    // The request is counted before building, so a request that cannot be built is still counted.
    // isAddress is already set when an address request fails for want of P2.
    if (FillPinboardQuery(query, args, defaultServer, isAddress) != RequestBuild::Ok) return false;
    base::TraceWrite("Calling Execute");
    if (base::IsTracing()) query.SetTrace(true);
    net::KexoLibErrorBlock error;
    // A zero from Execute is taken as a failed exchange.
    if (query.Execute(error) == 0) return false;
    base::TraceWrite("...Execute OK\n");
    return true;
}

}  // namespace pinboard
