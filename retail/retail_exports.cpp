// The retail worksheet functions: exported, not registered at load (workbooks register them themselves).
// Each keeps its own result, reused by every call, which Excel copies before the next call: they are
// for Excel's main thread.
#include <cstdio>
#include <string>
#include <string_view>

#include "maps/geo/geo_place.h"
#include "maps/geo/server_airport_directory.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "pinboard/pinboard_old.h"
#include "retail/owned_result.h"
#include "retail/product_sales.h"
#include "retail/retail_exports.h"
#include "retail/weather.h"
#include "xl/boundary.h"

namespace {

// A null text pointer becomes the empty view, so the request builders never see null.
std::string_view Arg(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// The returned pointer is into the calling function's own result and stays valid until that
// function's next call.
xl::XLOPER* Deliver(retail::OwnedResult& result, const retail::RetailAnswer& answer) {
    return answer.isNumber ? result.SetNumber(answer.number) : result.SetText(answer.text);
}

// Six decimals: 3 gives "3.000000". A failed or cut snprintf gives the empty text, never a
// truncated number.
std::string FixedText(double value) {
    char buffer[400];  // "%f" of the largest double is 316 characters
    const int n = std::snprintf(buffer, sizeof buffer, "%f", value);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? std::string(buffer, n) : std::string();
}

}  // namespace

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Weather(const char* town, const char* kind) {
    return xl::GuardedResult("BWLVT_Weather", [&] {
        static retail::OwnedResult result;
        // Without a default server, host stays null and places are looked up without the airport
        // directory.
        net::ServersDef* server = net::ServerList::Instance().Default();
        net::KexoLibHost* host = server ? server->GetConnection() : nullptr;
        geo::ServerAirportDirectory airports(host);
        retail::WeatherEnvironment environment;
        environment.dataFolder = base::App().DataFolder();
        environment.server = server;
        // The locator borrows host and airports by reference, so it must not be called after this
        // call returns.
        environment.locate = [&](std::string_view text) {
            geo::GeoPlace place(host ? &airports : nullptr);
            place.LookUp(std::string(text).c_str());
            return place.Position();
        };
        return Deliver(result, retail::AnswerWeather(Arg(town), Arg(kind), environment));
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ProductSales(const char* p1, const char* measure, const char* p2,
                                                   const char* p3, const char* p4) {
    return xl::GuardedResult("BWLVT_ProductSales", [&] {
        static retail::OwnedResult result;
        net::ServersDef* server = net::ServerList::Instance().Default();
        // No default server: the empty text, traced, without asking anything.
        if (server == nullptr) {
            base::TraceWrite("ERROR, No Server\n");
            return result.SetText({});
        }
        return Deliver(result, retail::AskProductSales(server->GetConnection(), Arg(p1), Arg(measure), Arg(p2),
                                                       Arg(p3), Arg(p4)));
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL FuncBookingCapacity(xl::XLOPER*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*,
                                                    xl::XLOPER*) {
    // Always the number 0, whatever the six arguments are.
    return xl::GuardedResult("FuncBookingCapacity", [] {
        static retail::OwnedResult result;
        return result.SetNumber(0);
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL FuncBookingUsage(double a, const char* b, const char* c, double d) {
    return xl::GuardedResult("FuncBookingUsage", [&] {
        // The two numbers travel as fixed-point text in the first and fourth pinboard parameters,
        // beside the two texts.
        const std::string first = FixedText(a);
        const std::string fourth = FixedText(d);
        pinboard::PinboardArgs args;
        args.name = "ticketing.usage";
        args.p[0] = first;
        args.p[1] = Arg(b);
        args.p[2] = Arg(c);
        args.p[3] = fourth;
        // This function keeps no result of its own and returns whatever the old-style pinboard
        // answerer gives.
        return pinboard::AnswerPinboardOld(args);
    });
}
