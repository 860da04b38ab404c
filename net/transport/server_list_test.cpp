#include "net/transport/server_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "net/transport/cache_statistics.h"
#include "net/transport/http_transport.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_catalogue.h"
#include "net/transport/transport_settings.h"
#include "platform/registry.h"

namespace net {
namespace {

using platform::Hive;

class ServerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("servers_" + std::to_string(++counter_));
        std::filesystem::remove_all(dir_);  // a fresh store, whatever an earlier run left
        std::filesystem::create_directories(dir_);
        registry_ = (dir_ / "registry").string();
        ::setenv("VELTRANA_REGISTRY", registry_.c_str(), 1);
        list().ClearForTest();
        list().SetDataFolder(dir_);
    }
    void TearDown() override {
        list().ClearForTest();
        ::unsetenv("VELTRANA_REGISTRY");
    }
    static ServerList& list() { return ServerList::Instance(); }
    static void Put(Hive hive, const std::string& name, const std::string& value) {
        ASSERT_TRUE(platform::RegistryWriteString(hive, kSettingsKey, name, value));
    }
    static std::string Get(Hive hive, const std::string& name) {
        std::string v;
        platform::RegistryReadString(hive, kSettingsKey, name, v);
        return v;
    }

    std::filesystem::path dir_;
    std::string registry_;
    static inline int counter_ = 0;
};

TEST_F(ServerListTest, ScanStopsAfterElevenMisses) {
    Put(Hive::CurrentUser, "Server.1", "one");
    Put(Hive::CurrentUser, "Server.3", "three:8080");
    Put(Hive::CurrentUser, "Server.14", "fourteen");
    Put(Hive::CurrentUser, "Server.26", "twenty-six");
    Put(Hive::CurrentUser, "Server.3.d", "Third");
    Put(Hive::CurrentUser, "Server.3.u", "ann");
    list().Load(0);
    ASSERT_EQ(list().Count(), 3u);
    EXPECT_EQ(list().At(0)->address, "one");
    EXPECT_EQ(list().At(1)->registryName, "Server.3");
    EXPECT_EQ(list().At(1)->description, "Third");
    EXPECT_EQ(list().At(1)->userName, "ann");
    EXPECT_EQ(list().At(1)->port, 8080);
    EXPECT_EQ(list().At(2)->address, "fourteen");
    EXPECT_EQ(list().Find("twenty-six"), nullptr);
    EXPECT_EQ(list().Default(), nullptr);
}

TEST_F(ServerListTest, MachineWideDefaultPrevails) {
    Put(Hive::LocalMachine, "Server", "corp");
    Put(Hive::CurrentUser, "Server", "mine");
    list().Load(4);
    ASSERT_NE(list().Default(), nullptr);
    EXPECT_EQ(list().Default()->address, "corp");
    EXPECT_EQ(Get(Hive::CurrentUser, "Server"), "corp");
    ServersDef* pc = list().Find("this pc");
    ASSERT_NE(pc, nullptr);
    EXPECT_TRUE(pc->isLocalMachine);
    EXPECT_EQ(CatalogueFilePath(dir_, *pc).filename(), "brantwell-vts.txt");
}

TEST_F(ServerListTest, AddressesAndPorts) {
    ServersDef* mine = list().FindOrAdd("myserver");
    EXPECT_EQ(list().FindOrAdd("MyServer"), mine);
    ServersDef* zero = list().FindOrAdd("srv:0");
    EXPECT_EQ(zero->host, "srv");
    EXPECT_EQ(zero->port, 80);
    EXPECT_EQ(zero->HostAndPortText(), "srv");
    ServersDef* other = list().FindOrAdd("srv:8080");
    EXPECT_EQ(other->HostAndPortText(), "srv:8080");
    EXPECT_EQ(CatalogueFilePath(dir_, *other).filename(), "Srv_srv-8080.dat");
    ServersDef* nasty = list().FindOrAdd("..\\../x:81");
    EXPECT_EQ(CatalogueFilePath(dir_, *nasty).parent_path(), dir_);
}

TEST_F(ServerListTest, UpdateSaveRemoveRoundTrip) {
    Put(Hive::CurrentUser, "Server.1", "taken");
    ServersDef* def = list().FindOrAdd("newsrv");
    list().Update(*def, "newsrv:9000", "bob", "s3cret");
    EXPECT_EQ(def->registryName, "Server.2");
    EXPECT_EQ(def->port, 9000);
    EXPECT_EQ(Get(Hive::CurrentUser, "Server.2"), "newsrv:9000");
    def->description = "Test box";
    list().SaveDetails(*def);
    list().SetDefault(*def);
    EXPECT_EQ(Get(Hive::CurrentUser, "Server"), "newsrv:9000");
    // The settings file is readable by its owner only.
    auto perms = std::filesystem::status(registry_).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    list().ClearForTest();
    list().Load(0);
    ServersDef* back = list().Find("NEWSRV:9000");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->userName, "bob");
    EXPECT_EQ(back->password, "s3cret");
    EXPECT_EQ(back->description, "Test box");
    EXPECT_EQ(list().Default(), back);

    std::ofstream(CatalogueFilePath(dir_, *back)) << "mapdef\n";
    list().Remove(back);
    EXPECT_EQ(list().Default(), nullptr);
    EXPECT_EQ(list().Find("newsrv:9000"), nullptr);
    EXPECT_EQ(Get(Hive::CurrentUser, "Server.2"), "");
    EXPECT_EQ(Get(Hive::CurrentUser, "Server.2.u"), "bob");  // the details stay
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Srv_newsrv-9000.dat"));
    // Work that still holds the removed entry (a fetch started before) can go on reading it.
    EXPECT_EQ(back->address, "newsrv:9000");
    EXPECT_EQ(back->userName, "bob");
}

TEST_F(ServerListTest, ChoosingAHostForACall) {
    ChooseResult result;
    EXPECT_EQ(list().ChooseHost("", 0, 11, result), nullptr);
    EXPECT_EQ(result, ChooseResult::NoServer);

    ServersDef* def = list().FindOrAdd("main:4040");
    list().SetDefault(*def);
    KexoLibHost* a = list().ChooseHost("", 0, 11, result);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->host_name(), "main");
    EXPECT_EQ(a->port(), 4040);
    EXPECT_EQ(a->group(), "11");
    EXPECT_NE(list().ChooseHost("", 0, 12, result), a);  // another thread, another connection
    EXPECT_EQ(list().FindByConnection(*a), def);

    KexoLibHost* o = list().ChooseHost("other:5", 0, 11, result);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->host_name(), "other");
    EXPECT_EQ(list().ChooseHost("GRID", 0, 11, result), KexoLibHost::GridHost());
    EXPECT_EQ(list().ChooseHost("other:5", 8, 11, result), a);  // overrides ignored

    // An override cannot smuggle in a file channel.
    EXPECT_EQ(list().ChooseHost("x) disk(/tmp/pwned", 0, 11, result), nullptr);
    EXPECT_EQ(result, ChooseResult::OverrideRefused);
}

// An override that adds a fallback host is refused, and never becomes the connection that a later plain
// call for the default server finds (the default's first entry and group are the override's).
TEST_F(ServerListTest, AnOverrideStaysInItsLane) {
    ServersDef* def = list().FindOrAdd("127.0.0.1:1");
    list().SetDefault(*def);
    ChooseResult result;
    EXPECT_EQ(list().ChooseHost("127.0.0.1:1) host(127.0.0.1:2", 0, 21, result), nullptr);
    EXPECT_EQ(result, ChooseResult::OverrideRefused);
    EXPECT_EQ(list().ChooseHost("127.0.0.1:1) group(22", 0, 21, result), nullptr);
    EXPECT_EQ(ServerList::OverrideHost("127.0.0.1:1) host(127.0.0.1:2", {}), nullptr);  // the old-style form

    KexoLibHost* plain = list().ChooseHost("", 0, 21, result);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->spec().entries.size(), 1u);
    EXPECT_EQ(plain->spec().entries[0].port, 1);

    // Even made directly, a specification with a fallback entry is a connection of its own.
    KexoLibHost* both = KexoLibHost::FindOrCreate("host(127.0.0.1:1) host(127.0.0.1:2) group(21)", "");
    ASSERT_NE(both, nullptr);
    EXPECT_NE(both, plain);
    EXPECT_EQ(KexoLibHost::FindOrCreate("host(127.0.0.1:1) group(21)", ""), plain);
    EXPECT_EQ(list().ChooseHost("", 0, 21, result), plain);

    // A worksheet's connection to a configured server's address never stands in for that server's own
    // connection, which logs in with its credentials.
    ServersDef* withLogin = list().FindOrAdd("127.0.0.1:3");
    withLogin->userName = "ann";
    KexoLibHost* sheet = ServerList::OverrideHost("127.0.0.1:3", {});
    ASSERT_NE(sheet, nullptr);
    KexoLibHost* main = withLogin->GetConnection();
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main, sheet);
    EXPECT_TRUE(main->has_credentials());
    EXPECT_FALSE(sheet->has_credentials());
}

// Without a port, every road to a server ends at port 80: the entry's own connection, the per-thread
// connection of a call, and overrides of both pinboard functions.
TEST_F(ServerListTest, AnAddressWithoutAPortMeansPort80) {
    ServersDef* def = list().FindOrAdd("127.0.0.1");
    list().SetDefault(*def);
    EXPECT_EQ(def->port, 80);
    KexoLibHost* main = def->GetConnection();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->port(), 80);
    ChooseResult result;
    KexoLibHost* call = list().ChooseHost("", 0, 31, result);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->port(), 80);
    KexoLibHost* override = list().ChooseHost("localhost", 0, 31, result);
    ASSERT_NE(override, nullptr);
    EXPECT_EQ(override->host_name(), "localhost");
    EXPECT_EQ(override->port(), 80);
    KexoLibHost* old = ServerList::OverrideHost(" localhost ", {});
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->port(), 80);
    EXPECT_EQ(old->group(), "");
    EXPECT_EQ(list().FindByConnection(*call), def);
}

// The dialog edits and removes the default entry while workers use it: a table fetch (its authenticated
// get), a catalogue worker making the entry's connection, calculation threads reading its host and port.
// Nothing they read may be freed or torn under them (the ThreadSanitizer build checks this). Every
// address is a closed port on this machine.
TEST_F(ServerListTest, WorkersReadEntriesWhileTheDialogEditsAndRemovesThem) {
    ServersDef* first = list().FindOrAdd("127.0.0.1:1");
    list().SetDefault(*first);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        while (!stop.load()) {
            if (ServersDef* d = list().Default()) {
                std::vector<std::uint8_t> reply;
                std::string error;
                HttpGetRecordAuthenticated(*d, "/kexo/b/pinb?19=x&60=1", reply, error);
                ++reads;
            }
        }
    });
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                if (ServersDef* d = list().Default()) {
                    EXPECT_FALSE(d->HostAndPortText().empty());
                    EXPECT_NE(d->GetConnection(), nullptr);
                    ++reads;
                }
            }
        });
    }
    ServersDef* def = first;
    for (int i = 0; i < 60; ++i) {
        list().Update(*def, "127.0.0.1:" + std::to_string(2 + i % 5), "user" + std::to_string(i), "secret" + std::to_string(i));
        if (i % 10 == 9) {
            list().Remove(def);
            def = list().FindOrAdd("127.0.0.1:" + std::to_string(10 + i));
            list().SetDefault(*def);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (auto& w : workers) w.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(first->userName, "user9");  // a removed entry stays readable
}

TEST_F(ServerListTest, RequestTimeOutSetting) {
    list().LoadDefinitions();
    EXPECT_EQ(WorksheetReceiveTimeoutSeconds(), kDefaultWorksheetReceiveTimeout);
    Put(Hive::LocalMachine, "RequestTimeout", "12");
    Put(Hive::CurrentUser, "RequestTimeout", "junk");  // not a number: the machine's value stays
    list().LoadDefinitions();
    EXPECT_EQ(WorksheetReceiveTimeoutSeconds(), 12);
    SetWorksheetReceiveTimeoutSeconds(0);  // invalid values fall back to the default
    EXPECT_EQ(WorksheetReceiveTimeoutSeconds(), kDefaultWorksheetReceiveTimeout);
}

TEST_F(ServerListTest, EffectivenessCountsEveryThreadsConnection) {
    EXPECT_EQ(CacheEffectivenessPercent(10), std::nullopt);  // no default server
    list().SetDefault(*list().FindOrAdd("statsrv:4321"));
    EXPECT_EQ(CacheEffectivenessPercent(0), std::nullopt);
    std::vector<std::uint8_t> q = {'q'}, a = {'a'};
    for (int group : {1, 2}) {
        KexoLibHost* h = KexoLibHost::FindOrCreate("host(statsrv:4321) group(" + std::to_string(group) + ")", "");
        h->cache().Insert(q, a);
        h->cache().LookUp(q);
    }
    EXPECT_EQ(CacheEffectivenessPercent(4), 50);
    EXPECT_EQ(CacheEffectivenessPercent(1), 100);  // never above the scale
    ClearDefaultServerCaches();
    EXPECT_EQ(CacheEffectivenessPercent(4), 0);
    EXPECT_EQ(KexoLibHost::FindOrCreate("host(statsrv:4321) group(1)", "")->cache().LookUp(q), std::nullopt);
}

}  // namespace
}  // namespace net
