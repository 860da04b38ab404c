#include "maps/map_server_bridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "maps/map_def.h"
#include "maps/map_list.h"
#include "maps/overlay_def.h"
#include "maps/picture.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_catalogue.h"
#include "net/transport/server_list.h"

namespace maps {
namespace {

namespace fs = std::filesystem;

TEST(ServerDownloadTarget, AbsoluteAddressesStayAndPathsGetASlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.test/a.png", "http://example.test/a.png"},
        {"HTTPS://example.test/a.png", "HTTPS://example.test/a.png"},
        {"https://example.test/a.png", "https://example.test/a.png"},
        {"maps/nz.png", "/maps/nz.png"},
        {"/maps/nz.png", "/maps/nz.png"},
        {"httpx/a.png", "/httpx/a.png"},
        {"", "/"},
    };
    for (const auto& [url, target] : cases) EXPECT_EQ(ServerDownloadTarget(url), target) << url;
}

// A data folder, a settings store and an empty server list; the reference server on a free port.
class ServerMapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
        dir_ = fs::path(::testing::TempDir()) / ("server_maps_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("VELTRANA_REGISTRY", (dir_ / "registry").c_str(), 1);
        list().ClearForTest();
        list().SetDataFolder(dir_);
        server_ = std::make_unique<net::testing::RefServer>(std::vector<std::string>{"--no-discovery"});
        ASSERT_NE(server_->port(), 0);
        address_ = "127.0.0.1:" + std::to_string(server_->port());
        entry_ = list().FindOrAdd(address_);
        env_.dataFolder = dir_.string();
        BindServerList(env_);
    }
    void TearDown() override {
        list().ClearForTest();
        ::unsetenv("VELTRANA_REGISTRY");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static net::ServerList& list() { return net::ServerList::Instance(); }

    std::shared_ptr<MapDef> ServerMap() {
        MapList maps;
        std::shared_ptr<MapDef> current;
        maps.Rebuild(current, env_);
        for (const auto& def : maps.Maps()) {
            if (def->serverOwned) return def;
        }
        return nullptr;
    }
    std::string CacheFile(std::string_view url) const {
        return (dir_ / ("mc_127.0.0.1-" + std::to_string(server_->port()) + "-" + SafeFileName(url))).string();
    }

    fs::path dir_;
    std::unique_ptr<net::testing::RefServer> server_;
    std::string address_;
    net::ServersDef* entry_ = nullptr;
    MapEnvironment env_;
    static inline int counter_ = 0;
};

TEST_F(ServerMapsTest, CatalogueMapJoinsTheListAndItsPictureIsFetchedOnce) {
    // Without a catalogue file the server offers no maps.
    EXPECT_EQ(ServerMap(), nullptr);

    ASSERT_EQ(net::RefreshCatalogue(*entry_, dir_, false), "");
    std::shared_ptr<MapDef> map = ServerMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name, "New Zealand");
    EXPECT_EQ(map->server, MapServerFor(entry_));
    EXPECT_EQ(map->server->Name(), address_);
    EXPECT_EQ(ServerMap(), map);  // read once, kept until the next refresh

    const std::string cache = CacheFile("/maps/nz.png");
    EXPECT_EQ(map->PictureFile(env_), cache);
    auto picture = LoadPictureFile(cache);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 650);
    EXPECT_EQ(picture->height, 675);

    // A refresh drops the definitions; the window's current map stays usable.
    ASSERT_EQ(net::RefreshCatalogue(*entry_, dir_, false), "");
    std::shared_ptr<MapDef> again = ServerMap();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, map);
    EXPECT_EQ(map->path, cache);

    // With the server gone the fresh definition still finds its picture, in the cache.
    server_.reset();
    EXPECT_TRUE(again->path.empty());
    EXPECT_EQ(again->PictureFile(env_), cache);
}

TEST_F(ServerMapsTest, CatalogueOverlayLoadsItsPointsFromTheServer) {
    ASSERT_EQ(net::RefreshCatalogue(*entry_, dir_, false), "");
    ASSERT_TRUE(env_.serverOverlays);
    auto overlays = env_.serverOverlays();
    ASSERT_EQ(overlays.size(), 2u);
    OverlayDef& shops = *overlays[0];
    EXPECT_EQ(shops.name, "Brantwell Shops");
    EXPECT_TRUE(shops.serverOwned);
    shops.Load(env_);
    EXPECT_GT(shops.PointCount(), 0);
    EXPECT_EQ(shops.path, CacheFile("/maps/shops.eov"));
}

// A ".mapdef" file bound to the server by name: the url is fetched from the server's own host and port;
// a download that fails leaves no cache file behind, so the next try asks again.
TEST_F(ServerMapsTest, FileBoundByServerNameDownloadsOrLeavesNoCache) {
    struct Case {
        const char* url;
        bool found;
    } cases[] = {{"maps/nz.png", true}, {"/maps/missing.png", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const fs::path file = dir_ / ("bound" + std::to_string(++n) + ".mapdef");
        std::ofstream(file) << "mapdef\nname=Bound\nFSERVER=" << address_ << "\nurl=" << c.url << "\nend\n";
        MapDef def;
        ASSERT_TRUE(def.LoadFromFile(file.string(), env_));
        ASSERT_EQ(def.server, MapServerFor(entry_));
        const std::string cache = CacheFile(c.url);
        EXPECT_EQ(def.PictureFile(env_), c.found ? cache : std::string());
        EXPECT_EQ(fs::exists(cache), c.found);
        EXPECT_FALSE(fs::exists(cache + ".part"));
    }
}

// A picture cut off half-way must not become the cache file, which would be trusted from then on.
TEST_F(ServerMapsTest, CutOffDownloadLeavesNoCache) {
    net::testing::RefServer faulty({"--no-discovery", "--fault-pinboard", "/maps/nz.png:close"});
    ASSERT_NE(faulty.port(), 0);
    MapDef def;
    def.url = "/maps/nz.png";
    def.server = MapServerFor(list().FindOrAdd("127.0.0.1:" + std::to_string(faulty.port())));
    EXPECT_EQ(def.PictureFile(env_), "");
    const fs::path cache = dir_ / ("mc_127.0.0.1-" + std::to_string(faulty.port()) + "-mapsnz.png");
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(cache.string() + ".part"));
}

// A url without a server goes through the default server into the "mc_i-" cache.
TEST_F(ServerMapsTest, UnboundUrlUsesTheDefaultServer) {
    MapDef def;
    def.url = "/maps/nz.png";
    EXPECT_EQ(def.PictureFile(env_), "");
    list().SetDefault(*entry_);
    EXPECT_EQ(def.PictureFile(env_), (dir_ / "mc_i-mapsnz.png").string());
}

}  // namespace
}  // namespace maps
