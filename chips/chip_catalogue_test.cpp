#include "chips/chip_catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/back_task.h"
#include "chips/debug_chip.h"
#include "net/kexo_client.h"
#include "net/transport/fake_server_test_util.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/request_deadline.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "net/transport/transport_settings.h"

namespace chips {
namespace {

// A catalogue answer: "ARAY" with one "DMRD" per name.
void CatalogueAnswer(net::KexoLibClient& answer, const std::vector<std::pair<std::string, std::string>>& chips) {
    net::KexoLibClient record;
    record.BeginRecord("ARAY");
    for (const auto& [name, description] : chips) {
        net::KexoLibClient entry;
        entry.BeginRecord("DMRD");
        entry.AddString(110, name);
        entry.AddString(111, description);
        record.AddNestedRecord(entry.TxBuffer());
    }
    answer.SetReply(record.TxBuffer());
}

class ChipCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalogue_.SetTaskSink([this](std::unique_ptr<base::BackTask> task) { tasks_.push_back(std::move(task)); });
    }
    ChipCatalogue catalogue_;
    std::vector<std::unique_ptr<base::BackTask>> tasks_;
};

TEST_F(ChipCatalogueTest, AnswerAddsEachNameOnceKeepingTheFirstEntry) {
    net::ServersDef server;
    net::KexoLibClient answer;
    CatalogueAnswer(answer, {{"Shop.Info", "first"}, {"town.stats", "towns"}, {"SHOP.INFO", "second"}});
    int notified = 0;
    catalogue_.ApplyCatalogue(server, answer, [&](std::intptr_t a, std::intptr_t b) {
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        ++notified;
    });
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(server.chipCatalogueState.load(), 3);  // every "DMRD" seen counts
    EXPECT_EQ(catalogue_.Count(), 2u);

    ChipDefinition* info = catalogue_.FindChipDef("shop.info", false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Description(), "first");
    EXPECT_EQ(info->id(), ChipCatalogue::kFirstId);
    EXPECT_EQ(catalogue_.FindChipDef("TOWN.STATS", false)->id(), ChipCatalogue::kFirstId + 1);
    EXPECT_EQ(catalogue_.FindChipDefById(ChipCatalogue::kFirstId), info);
    EXPECT_EQ(catalogue_.FindChipDefById(999), nullptr);
    EXPECT_EQ(catalogue_.FindChipDef("shop", false), nullptr);
}

TEST_F(ChipCatalogueTest, AnAnswerWithoutChipsLeavesTheCatalogueEmptyWithStateZero) {
    net::ServersDef server;
    net::KexoLibClient answer;
    CatalogueAnswer(answer, {});
    catalogue_.ApplyCatalogue(server, answer, {});
    EXPECT_EQ(server.chipCatalogueState.load(), 0);
    EXPECT_EQ(catalogue_.Count(), 0u);
}

TEST_F(ChipCatalogueTest, BuiltInNameInAnyCaseIsFoundWithoutTouchingTheCatalogue) {
    for (const char* name : {"debug.self", "DEBUG.SELF", "Debug.Self"}) {
        // wait is set and the catalogue is empty: the built-in chip must come back at once, unasked.
        EXPECT_EQ(catalogue_.FindChipDef(name, true), &BuiltinChipDefinition()) << name;
    }
    EXPECT_TRUE(tasks_.empty());
    EXPECT_EQ(catalogue_.Count(), 0u);
    EXPECT_EQ(BuiltinChipDefinition().Name(), "debug.self");
}

TEST_F(ChipCatalogueTest, CatalogueIsRequestedOncePerServer) {
    net::ServersDef server;
    EXPECT_EQ(server.chipCatalogueState.load(), ChipCatalogue::kNeverAsked);
    EXPECT_EQ(catalogue_.RequestCatalogue(server), 0);
    EXPECT_EQ(server.chipCatalogueState.load(), ChipCatalogue::kUnderWay);
    EXPECT_EQ(catalogue_.RequestCatalogue(server), 0);
    EXPECT_EQ(tasks_.size(), 1u);

    net::KexoLibClient answer;
    CatalogueAnswer(answer, {{"a", ""}, {"b", ""}});
    catalogue_.ApplyCatalogue(server, answer, {});
    EXPECT_EQ(catalogue_.RequestCatalogue(server), 2);
    EXPECT_EQ(tasks_.size(), 1u);
}

TEST_F(ChipCatalogueTest, DetailsReplaceTheRecordOnlyWhenTheAnswerHoldsOne) {
    net::KexoLibClient entry;
    entry.BeginRecord("DMRD");
    entry.AddString(110, "shop.day");
    ChipDefinition* def = catalogue_.AddChipDef(std::make_unique<ChipDefinition>(entry.TxBuffer()));

    std::vector<std::intptr_t> notes;
    auto notify = [&](std::intptr_t a, std::intptr_t) { notes.push_back(a); };
    net::KexoLibClient empty;
    CatalogueAnswer(empty, {});
    catalogue_.ApplyDetails(*def, empty, notify);
    EXPECT_FALSE(def->detailsLoaded());

    net::KexoLibClient answer;
    CatalogueAnswer(answer, {{"shop.day", "Trading of a shop"}});
    catalogue_.ApplyDetails(*def, answer, notify);
    EXPECT_TRUE(def->detailsLoaded());
    EXPECT_EQ(def->Description(), "Trading of a shop");
    EXPECT_EQ(notes, (std::vector<std::intptr_t>{def->id(), def->id()}));  // told in both cases

    const std::size_t queued = tasks_.size();
    catalogue_.RequestDetails(*def);  // loaded: nothing asked
    EXPECT_EQ(tasks_.size(), queued);
}

// The default server is a silent one: it takes the connection, greeting, login and request, and never
// answers.
class SilentDefaultServerTest : public ChipCatalogueTest {
protected:
    void SetUp() override {
        ChipCatalogueTest::SetUp();
        const auto dir = std::filesystem::path(::testing::TempDir()) / "chip_catalogue_silent";
        std::filesystem::create_directories(dir);
        ::setenv("VELTRANA_REGISTRY", (dir / "registry").string().c_str(), 1);
        net::ServerList::Instance().ClearForTest();
        net::ServerList::Instance().SetDefault(*net::ServerList::Instance().FindOrAdd("127.0.0.1:" + std::to_string(silent_.port())));
        net::SetWorksheetReceiveTimeoutSeconds(1);
    }
    void TearDown() override {
        net::SetWorksheetReceiveTimeoutSeconds(net::kDefaultWorksheetReceiveTimeout);
        net::ServerList::Instance().ClearForTest();
        ::unsetenv("VELTRANA_REGISTRY");
    }
    net::testing::FakeServer silent_{[](net::testing::Peer& p) { p.Drain(); }};
};

// A worksheet call that waits for the catalogue waits only until its own deadline, not the look-up's 18 s:
// the call must still end by its deadline.
TEST_F(SilentDefaultServerTest, LookUpWaitEndsAtTheCallDeadline) {
    const auto start = std::chrono::steady_clock::now();
    {
        net::CallDeadlineScope call(std::chrono::milliseconds(500));
        EXPECT_EQ(catalogue_.FindChipDef("shop.info", true), nullptr);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(tasks_.size(), 1u);  // the catalogue request was queued, and runs on in the background
}

// A background request for one chip's details holds the server's main connection while it runs: against a
// silent server it ends at the request time-out, and the connection is free again.
TEST_F(SilentDefaultServerTest, DetailsRequestEndsAtTheRequestTimeOut) {
    net::KexoLibClient entry;
    entry.BeginRecord("DMRD");
    entry.AddString(110, "shop.day");
    ChipDefinition* def = catalogue_.AddChipDef(std::make_unique<ChipDefinition>(entry.TxBuffer()));
    catalogue_.RequestDetails(*def);
    ASSERT_EQ(tasks_.size(), 1u);
    net::KexoLibHost* host = net::ServerList::Instance().Default()->GetConnection();
    host->set_protocol(net::Protocol::kV2);
    const auto start = std::chrono::steady_clock::now();
    tasks_.front()->Execute();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(def->detailsLoaded());
    std::unique_lock<net::HostLock> free(host->lock(), std::try_to_lock);
    EXPECT_TRUE(free.owns_lock());
    EXPECT_FALSE(host->connected());  // closed at the time-out
}

}  // namespace
}  // namespace chips
