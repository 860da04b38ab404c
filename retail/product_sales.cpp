/*
 * Turns a product sales request into a pinboard query on the default server's connection and reads
 * the reply back as a number or a text. AskProductSales sets the host to protocol V2, counts the
 * request and calls Ask inside a catch-all, so any exception becomes the empty text. Ask names the
 * pinboard after the measure, sends the parameter string in field 20 and 1 in field 32, and
 * decodes the reply with the old-style text limit. ProductSalesPinboard and ProductSalesParameters
 * touch no connection, so the tests call them directly.
 */
#include "retail/product_sales.h"

#include <array>
#include <utility>

#include "base/app_services.h"
#include "base/ascii.h"
#include "base/trace.h"
#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/query_requests.h"
#include "pinboard/pinboard_answer.h"
#include "pinboard/pinboard_request.h"

namespace retail {
namespace {

using base::EqualNoCase;

constexpr std::string_view kCountPinboard = "product.sales.count.period";

RetailAnswer Empty() { return RetailAnswer::Text({}); }

RetailAnswer Ask(net::KexoLibHost& host, std::string_view p1, std::string_view measure, std::string_view p2,
                 std::string_view p3, std::string_view p4) {
    net::PinboardQuery query(&host, pinboard::kPinboardService);
    query.SetPinboardName(ProductSalesPinboard(measure));
    query.SetText(20, ProductSalesParameters(p1, p2, p3, p4));
    query.SetInt(32, 1);
    if (base::IsTracing()) query.SetTrace(true);
    net::KexoLibErrorBlock error;
    // Execute returning 0 means no answer; the error block is not read, and the caller just gets
    // the empty text.
    if (query.Execute(error) == 0) return Empty();
    base::TraceWrite("...Exceute OK\n");
    const net::KexoLibClient& answer = query.client();
    if (base::IsTracing()) {
        base::TraceWrite("ResultField Fetched\n");
        base::TraceDump(answer.ReplyStart(), answer.ReplyLength());
    }
    pinboard::PinboardValue value = pinboard::ReadPinboardAnswer(answer, false, pinboard::kMaxOldText);
    switch (value.kind) {
    case pinboard::PinboardValue::Kind::Number: return RetailAnswer::Number(value.number);
    case pinboard::PinboardValue::Kind::Text: return RetailAnswer::Text(std::move(value.text));
    // Any other decoded kind is also the empty text, so a number reaches the caller only from a
    // decoded numeric answer.
    default: return Empty();
    }
}

}  // namespace

std::string_view ProductSalesPinboard(std::string_view measure) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMeasures{{
        {"revenue", "product.sales.revenue.period"},
        {"cost", "product.sales.cost.period"},
        {"count", kCountPinboard},
        {"qty", "product.sales.qty.period"},
        {"linecount", "product.sales.linecount.period"},
    }};
    for (const auto& [name, pinboardName] : kMeasures)
        if (EqualNoCase(measure, name)) return pinboardName;
    // No exact match, case aside, falls back to the count pinboard, so "units", "revenues" and ""
    // all ask for counts.
    return kCountPinboard;
}

std::string ProductSalesParameters(std::string_view p1, std::string_view p2, std::string_view p3,
                                   std::string_view p4) {
    std::string s = "p1=";
    s += p1;
    const std::string_view more[] = {p2, p3, p4};
    // The digit is '2' + i, so a skipped parameter leaves a gap instead of renumbering: p2 empty
    // and p3 "X" gives "p1=<p1>&p3=X".
    for (int i = 0; i < 3; ++i) {
        if (more[i].empty()) continue;
        s += "&p";
        s += static_cast<char>('2' + i);
        s += '=';
        s += more[i];
    }
    return s;
}

RetailAnswer AskProductSales(net::KexoLibHost* host, std::string_view p1, std::string_view measure,
                             std::string_view p2, std::string_view p3, std::string_view p4) {
    if (host == nullptr) return Empty();
    // The protocol is set on the shared host before every request, whatever an earlier caller left
    // there.
    host->set_protocol(net::Protocol::kV2);
    base::App().CountRequest();
    try {
        return Ask(*host, p1, measure, p2, p3, p4);
    } catch (...) {
        base::TraceWrite("GENERIC ERROR CAUGHT\n");
        return Empty();
    }
}

}  // namespace retail
