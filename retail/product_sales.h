// BWLVT_ProductSales: a product's sales measure, asked of the default server as a pinboard named after
// the measure ("product.sales.<measure>.period") with the product and up to three further parameters.
#pragma once

#include <string>
#include <string_view>

namespace net {
class KexoLibHost;
}

namespace retail {

// The answer of a retail function: a number or a text.
struct RetailAnswer {
    bool isNumber = false;
    double number = 0;
    std::string text;

    static RetailAnswer Number(double n) { return RetailAnswer{true, n, {}}; }
    static RetailAnswer Text(std::string t) { return RetailAnswer{false, 0, std::move(t)}; }
};

// "revenue", "cost", "count", "qty" and "linecount" (case ignored) choose their pinboard; anything else,
// an empty measure included, counts.
std::string_view ProductSalesPinboard(std::string_view measure);

// "p1=<P1>", then "&p2=", "&p3=", "&p4=" with each of P2..P4 that is not empty.
std::string ProductSalesParameters(std::string_view p1, std::string_view p2, std::string_view p3,
                                   std::string_view p4);

// The request and its answer on host (the default server's connection; null gives the empty text). Every
// failure is the empty text; a number comes only from a decoded answer.
RetailAnswer AskProductSales(net::KexoLibHost* host, std::string_view p1, std::string_view measure,
                             std::string_view p2, std::string_view p3, std::string_view p4);

}  // namespace retail
