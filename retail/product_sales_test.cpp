/*
 * Checks the product sales helpers and the null-host path, none of which needs a server.
 */
#include "retail/product_sales.h"

#include <gtest/gtest.h>

namespace retail {
namespace {

TEST(ProductSales, MeasureChoosesThePinboardIgnoringCase) {
    struct Case {
        const char* measure;
        const char* pinboard;
    } cases[] = {
        {"Revenue", "product.sales.revenue.period"}, {"COST", "product.sales.cost.period"},
        {"count", "product.sales.count.period"},     {"qty", "product.sales.qty.period"},
        {"LineCount", "product.sales.linecount.period"},
        {"units", "product.sales.count.period"},     {"", "product.sales.count.period"},
        {"revenues", "product.sales.count.period"},
    };
    // The message names the failing measure; "revenues" shows that matching is whole-word apart
    // from case, not by prefix.
    for (const auto& c : cases) EXPECT_EQ(ProductSalesPinboard(c.measure), c.pinboard) << c.measure;
}

TEST(ProductSales, ParameterStringCarriesP1AndEveryOtherParameterGiven) {
    EXPECT_EQ(ProductSalesParameters("100103", "", "2024-01-01", ""), "p1=100103&p3=2024-01-01");
    EXPECT_EQ(ProductSalesParameters("100103", "AKL", "2024-01-01", "2024-01-31"),
              "p1=100103&p2=AKL&p3=2024-01-01&p4=2024-01-31");
    // An empty p1 is still sent as "p1=", while empty p2 to p4 are dropped.
    EXPECT_EQ(ProductSalesParameters("", "", "", "9"), "p1=&p4=9");
}

TEST(ProductSales, NoConnectionGivesTheEmptyText) {
    const RetailAnswer a = AskProductSales(nullptr, "100103", "revenue", "", "", "");
    EXPECT_FALSE(a.isNumber);
    EXPECT_EQ(a.text, "");
}

}  // namespace
}  // namespace retail
