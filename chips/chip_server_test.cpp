// Chips end to end against the reference server: the catalogue fetched by a background task, answers
// from the result cache, bucket-backed arrays.
#include <gtest/gtest.h>

#include <memory>

#include "base/app_services.h"
#include "chips/chip.h"
#include "chips/chip_array.h"
#include "chips/chip_catalogue.h"
#include "net/transport/byte_counters.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_list.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"

namespace chips {
namespace {

class ChipServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
        server_ = std::make_unique<net::testing::RefServer>();
        ASSERT_NE(server_->port(), 0);
        def_ = net::ServerList::Instance().FindOrAdd("127.0.0.1:" + std::to_string(server_->port()));
        net::ServerList::Instance().SetDefault(*def_);
    }
    void TearDown() override {
        if (!server_) return;
        base::App().BackTasks().WaitIdle(std::chrono::seconds(10));
        server_.reset();
    }

    static std::string Async(std::string_view name, std::string_view field, int index,
                             const std::vector<std::string>& inputs) {
        Chip chip;
        chip.SetName(name);
        for (std::size_t i = 0; i < inputs.size(); ++i) chip.AddInput(static_cast<int>(i), inputs[i], 2);
        chip.Prepare();
        xl::PooledResult result;
        chip.GetResultAsync(result.get(), field, index);
        switch (xl::BaseType(result->xltype)) {
        case xl::xltypeInt: return std::to_string(result->val.w);
        case xl::xltypeNum: return std::to_string(result->val.num);
        case xl::xltypeErr: return "#" + std::to_string(result->val.err);
        case xl::xltypeStr: return xl::TextFromValue12(result.get());
        default: return "?";
        }
    }

    std::unique_ptr<net::testing::RefServer> server_;
    net::ServersDef* def_ = nullptr;
};

TEST_F(ChipServerTest, CatalogueChipsAnswerAndCacheableAnswersAreAskedOnce) {
    // The first lookup fetches the catalogue in the background and waits for it.
    ChipDefinition* info = FindChipDef("SHOP.INFO", true);
    ASSERT_NE(info, nullptr);
    EXPECT_GT(def_->chipCatalogueState.load(), 0);

    const std::string name = Async("shop.info", "name", 0, {"1"});
    EXPECT_FALSE(name.empty());
    const std::size_t cached = info->CacheBlockCount();
    EXPECT_EQ(cached, 1u);

    // The same request again: answered from the cache, not a byte on the wire.
    const std::uint32_t out = net::BytesSentCounter().load();
    const std::uint32_t in = net::BytesReceivedCounter().load();
    EXPECT_EQ(Async("shop.info", "name", 0, {"1"}), name);
    EXPECT_EQ(net::BytesSentCounter().load(), out);
    EXPECT_EQ(net::BytesReceivedCounter().load(), in);

    // Another result index is another request; a chip the server does not let us cache asks each time.
    EXPECT_NE(Async("shop.info", "staff", 0, {"1"}), "");
    EXPECT_EQ(info->CacheBlockCount(), cached + 1);
    const std::string day = Async("shop.day", "units", 0, {"1", "2024-01-05"});
    EXPECT_NE(day, "");
    EXPECT_NE(day, "0");  // both inputs reached the server
    const std::uint32_t before = net::BytesSentCounter().load();
    EXPECT_EQ(Async("shop.day", "units", 0, {"1", "2024-01-05"}), day);
    EXPECT_GT(net::BytesSentCounter().load(), before);
    EXPECT_EQ(FindChipDef("shop.day", false)->CacheBlockCount(), 0u);

    // Unknown value: an answer without "DATS" gives an empty text; unknown names #NAME?.
    EXPECT_EQ(Async("shop.info", "nosuch", 0, {"1"}), "");
    EXPECT_EQ(Async("no.such.chip", "x", 0, {}), "#29");
}

TEST_F(ChipServerTest, ServerTextSendsToThatServer) {
    net::testing::RefServer second;
    ASSERT_NE(second.port(), 0);
    ASSERT_NE(FindChipDef("town.stats", true), nullptr);
    const std::string choice = "from server 127.0.0.1:" + std::to_string(second.port());
    EXPECT_NE(Async("town.stats", "population", 0, {"Auckland", choice}), "");
    // A closed port: no answer, an empty value (and nothing cached from it).
    EXPECT_EQ(Async("town.stats", "median_age", 0, {"Auckland", "from server 127.0.0.1:1"}), "");
}

TEST_F(ChipServerTest, BucketArraysCapRowsAndSplitFields) {
    Chip chip;
    chip.SetName("products");
    chip.Prepare();
    ASSERT_TRUE(chip.resolved());
    auto area = std::make_unique<ChipArrayArea>();

    const xl::XLOPER* count = ChipArrayBuilder::Build(chip, "name", 1, 1, *area);
    ASSERT_EQ(count->xltype, xl::xltypeStr);
    EXPECT_EQ(xl::TextFromValue(count), "19 Products [Set]");

    const xl::XLOPER* two = ChipArrayBuilder::Build(chip, "name; price", 3, 2, *area);
    ASSERT_EQ(two->xltype, xl::xltypeMulti);
    EXPECT_EQ(two->val.array.rows, 3);
    EXPECT_EQ(two->val.array.columns, 2);
    EXPECT_EQ(two->val.array.lparray[0].xltype, xl::xltypeStr);
    EXPECT_EQ(two->val.array.lparray[1].xltype, xl::xltypeNum);

    const xl::XLOPER* tall = ChipArrayBuilder::Build(chip, "name", 7000, 1, *area);
    ASSERT_EQ(tall->xltype, xl::xltypeMulti);
    EXPECT_EQ(tall->val.array.rows, 6000);
    EXPECT_EQ(xl::TextFromValue(&tall->val.array.lparray[5999]), "");  // past the last product

    Chip builtIn;
    builtIn.SetName("debug.self");
    builtIn.Prepare();
    const xl::XLOPER* ten = ChipArrayBuilder::Build(builtIn, "x", 50, 1, *area);
    ASSERT_EQ(ten->xltype, xl::xltypeMulti);
    ASSERT_EQ(ten->val.array.rows, 10);
    EXPECT_EQ(ten->val.array.lparray[9].val.num, 10);

    Chip unknown;
    unknown.SetName("no.such.set");
    unknown.Prepare();
    EXPECT_EQ(xl::BaseType(ChipArrayBuilder::Build(unknown, "x", 1, 1, *area)->xltype), xl::xltypeErr);
}

}  // namespace
}  // namespace chips
