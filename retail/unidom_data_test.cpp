/*
 * Tests the row reader on hand-built answers, the empty lists without a server and, when the
 * reference server is built, the real loaders. LoadAnswer encodes an ARAY record with one DATS
 * sub-record per row and installs it as the reply. The ListsFromServer fixture starts a local
 * reference server, points a server definition at its port and clears the shared products answer
 * before and after each test, since that answer lives for the whole process and would otherwise
 * carry over between tests.
 */
#include "retail/unidom_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "net/kexo_client.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/servers_def.h"

namespace retail {
namespace {

// An "ARAY" answer with one "DATS" row per (number, description); a null description leaves field 101 out.
void LoadAnswer(net::KexoLibClient& answer, std::initializer_list<std::pair<int, const char*>> rows) {
    net::KexoLibClient built;
    built.BeginRecord("ARAY");
    for (const auto& [number, description] : rows) {
        built.OpenNested("DATS");
        built.AddInt(100, number);
        // Leaving field 101 out tests a missing description, apart from an empty one.
        if (description) built.AddString(101, description);
        built.CloseNested();
    }
    answer.SetReply(built.TxBuffer());
}

TEST(UnidomData, RowsWithoutNumberOrDescriptionAreLeftOut) {
    net::KexoLibClient answer;
    // Of five rows only 3 and 7 survive: 0 has no number, 4 an empty description, 5 none at all.
    LoadAnswer(answer, {{3, "North"}, {0, "x"}, {4, ""}, {5, nullptr}, {7, "South"}});
    const auto entries = ReadUnidomEntries(answer);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].number, 3);
    EXPECT_EQ(entries[0].description, "North");
    EXPECT_EQ(entries[1].number, 7);
}

TEST(UnidomData, LongDescriptionsAreCutTo300Characters) {
    const std::string longText(400, 'd');
    net::KexoLibClient answer;
    LoadAnswer(answer, {{1, longText.c_str()}});
    const auto entries = ReadUnidomEntries(answer);
    ASSERT_EQ(entries.size(), 1u);
    // A 400-character description comes back as its first 300.
    EXPECT_EQ(entries[0].description, longText.substr(0, kMaxDescription));
}

TEST(UnidomData, WithoutServerListsStayEmpty) {
    UnidomData locations;
    LoadLocations(locations, nullptr);
    EXPECT_EQ(locations.domain(), kDomainLocations);
    EXPECT_EQ(locations.size(), 0u);
    auto products = std::make_shared<UnidomData>();
    // No server means no fetch: the list gets its domain and stays empty.
    LoadProducts(products, nullptr);
    EXPECT_EQ(products->domain(), kDomainProducts);
    EXPECT_EQ(products->size(), 0u);
}

class ListsFromServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipped, not failed, where the reference server is not built.
        if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
        server_ = std::make_unique<net::testing::RefServer>();
        def_.SetAddress("127.0.0.1:" + std::to_string(server_->port()));
        ResetProductsAnswerForTest();
    }
    void TearDown() override { ResetProductsAnswerForTest(); }

    std::unique_ptr<net::testing::RefServer> server_;
    net::ServersDef def_;
};

TEST_F(ListsFromServer, ServerListsAndAllLocations) {
    UnidomData departments, locations, codes;
    LoadDepartments(departments, &def_);
    LoadLocations(locations, &def_);
    LoadWriteoffCodes(codes, &def_);
    EXPECT_EQ(departments.domain(), kDomainDepartments);
    EXPECT_EQ(departments.size(), 8u);
    EXPECT_EQ(departments.Entries()[0].description, "Grocery");
    EXPECT_EQ(codes.domain(), kDomainWriteoffCodes);
    EXPECT_EQ(codes.size(), 6u);
    const auto l = locations.Entries();
    // The reference server's locations plus the added "All Locations" entry, which comes last.
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0].number, 1);
    EXPECT_EQ(l[0].description, "Shop Floor");
    EXPECT_EQ(l[5].number, 0);
    EXPECT_EQ(l[5].description, kAllLocations);
}

TEST_F(ListsFromServer, ProductsArriveInTheBackgroundAndAreSharedAfterwards) {
    std::mutex m;
    std::condition_variable cv;
    bool arrived = false;
    auto first = std::make_shared<UnidomData>();
    // The callback runs on the worker thread, so it signals through the mutex and condition
    // variable; the wait gives up after 20 seconds.
    LoadProducts(first, &def_, [&] {
        std::lock_guard<std::mutex> g(m);
        arrived = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> g(m);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(20), [&] { return arrived; }));
    }
    ASSERT_EQ(first->size(), 19u);
    EXPECT_EQ(first->Entries()[0].description, "Flat White Coffee Beans 500g");

    // The next list is filled at once from the shared answer, without a server.
    auto second = std::make_shared<UnidomData>();
    // A null server proves the second list came from the shared answer, since no request could be
    // made.
    LoadProducts(second, nullptr);
    EXPECT_EQ(second->size(), 19u);
}

TEST_F(ListsFromServer, AListGoneBeforeTheAnswerIsNotFilledButTheAnswerIsKept) {
    // A server that answers after a pause: the list is gone long before, even on a busy machine where the
    // worker could otherwise have its answer before this thread drops the list.
    net::testing::RefServer slow({"--fault", "delay=300"});
    ASSERT_NE(slow.port(), 0);
    net::ServersDef slowServer;
    slowServer.SetAddress("127.0.0.1:" + std::to_string(slow.port()));
    std::atomic<bool> called{false};
    {
        auto gone = std::make_shared<UnidomData>();
        // The list is dropped at the end of this block, while the delayed server is still
        // answering.
        LoadProducts(gone, &slowServer, [&] { called = true; });
    }
    std::shared_ptr<const std::vector<UnidomEntry>> shared;
    // Polls up to 400 times at 50 ms, 20 seconds in all, for the worker to store the answer.
    for (int i = 0; i < 400 && !(shared = SharedProductsAnswer()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->size(), 19u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the thread's last step after storing
    // onArrived must not have run, since the list was gone when the worker looked for it.
    EXPECT_FALSE(called.load());
}

}  // namespace
}  // namespace retail
