/*
 * Drives the catalogue through files and connections. Each test gets its own folder under the
 * system temporary directory and short connect and answer timings, so a failed fetch does not wait
 * long. A Listener stands in for a server that never accepts, so whether the catalogue code tried
 * to connect can be read off its queue. The tests cover reading records from a file, the expiry
 * field, the back-off after a failed fetch, how an address becomes a file name and a fetch from
 * the reference server. Through FakeStore they also check which hive receives the browser
 * emulation number.
 */
#include "pinboard/pinboard_catalogue.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "net/kexo_client.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/servers_def.h"
#include "net/transport/transport_settings.h"
#include "pinboard/pinboard_catalogue.h"
#include "pinboard/pinboard_test_util.h"

namespace pinboard {
namespace {

// A loopback port that accepts nothing: tells whether anyone tried to connect.
class Listener {
public:
    // Binding with port zero lets the system choose a free loopback port, read back by
    // getsockname; the backlog of 8 lets connections queue in the kernel though nothing accepts
    // them.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // A zero timeout makes poll return at once; a listening socket reports POLLIN when a
    // connection is waiting to be accepted.
    bool Contacted() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Takes (and closes) the connections made so far.
    void Forget() {
        // Clearing the queue makes the next Contacted see only new attempts; a failing accept ends
        // the loop instead of spinning.
        while (Contacted()) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) break;
            ::close(c);
        }
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Callers pass capture-less lambdas, which convert to this function pointer, to add the fields
// after the DMPB type.
std::string Dmpb(void (*add)(net::KexoLibClient&)) {
    net::KexoLibClient c;
    c.BeginRecord("DMPB");
    add(c);
    return std::string(net::AsText(c.TxBuffer()));
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep concurrent runs and different tests from sharing a
        // catalogue file.
        folder_ = std::filesystem::temp_directory_path() /
                  ("pinboard-catalogue-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        SetCatalogueFolderForTest(folder_.string());
        // Short timings so a connection to the Listener, which never answers, gives up quickly.
        net::HostTimings quick;
        quick.negotiateAnswerMs = 300;
        quick.connectMs = 1000;
        net::KexoLibHost::SetDefaultTimings(quick);
        net::SetWorksheetReceiveTimeoutSeconds(1);
    }
    // Puts back the default folder, timings and receive timeout; remove_all with an error code
    // does not throw if the folder is already gone.
    void TearDown() override {
        SetCatalogueFolderForTest({});
        net::KexoLibHost::SetDefaultTimings(net::HostTimings{});
        net::SetWorksheetReceiveTimeoutSeconds(net::kDefaultWorksheetReceiveTimeout);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    void WriteCatalogue(const net::ServersDef& def, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the catalogue reads them.
        std::ofstream(CatalogueFilePath(def), std::ios::binary) << bytes;
    }

    std::filesystem::path folder_;
};

TEST_F(CatalogueTest, FileRecordsAreReadWithoutAskingTheServer) {
    Listener server;
    net::ServersDef def;
    def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
    // The second record repeats the first name in other case and only supplies its description,
    // and the third has seven kinds. Three pinboards are counted, and with no field 32 the server
    // is never asked.
    WriteCatalogue(def, Dmpb([](net::KexoLibClient& c) {
                            c.AddString(3, "shop.sales");
                            c.AddString(20, "FF");
                            c.AddInt(41, 2);
                            c.AddString(11, "Shop");
                            c.AddInt(22, 5006);
                            c.AddString(40, "http://help/sales");
                        }) +
                            Dmpb([](net::KexoLibClient& c) {
                                c.AddString(3, "SHOP.SALES");
                                c.AddString(4, "Sales in dollars");
                            }) +
                            Dmpb([](net::KexoLibClient& c) {
                                c.AddString(3, "estate.shops");
                                c.AddString(20, "FFFFFFF");  // seven kinds: ignored
                            }) +
                            Dmpb([](net::KexoLibClient& c) { c.AddString(3, "town.population"); }));
    EXPECT_EQ(CataloguePinboardCount(def, kCatalogueMayFetch), 3u);
    EXPECT_FALSE(server.Contacted());

    // The lookup ignores case, but the stored name keeps the form of its first record.
    auto sales = FindCataloguePinboard(def, "Shop.Sales", true);
    ASSERT_TRUE(sales);
    EXPECT_EQ(sales->name, "shop.sales");
    EXPECT_EQ(sales->description, "Sales in dollars");
    EXPECT_EQ(sales->Kind(0), 'F');
    EXPECT_EQ(sales->Kind(1), 'F');
    // Only two kinds were given, so the third position reads as the zero character.
    EXPECT_EQ(sales->Kind(2), '\0');
    EXPECT_STREQ(PinboardStatusText(sales->status), "Test");
    EXPECT_EQ(sales->parameterNames[0], "Shop");
    EXPECT_EQ(sales->domains[1], 5006);
    EXPECT_EQ(sales->helpAddress, "http://help/sales");
    // Index 1, estate.shops, has empty kinds; index 3 is past the three pinboards.
    EXPECT_EQ(CatalogueDescription(def, 1)->kinds, "");
    EXPECT_FALSE(CatalogueDescription(def, 3));
    std::string kinds;
    EXPECT_TRUE(CataloguePinboardKinds(def, "SHOP.SALES", false, &kinds));
    EXPECT_EQ(kinds, "FF");
    // A missing name returns false, and a null output pointer is accepted.
    EXPECT_FALSE(CataloguePinboardKinds(def, "no.such", false, nullptr));
    EXPECT_FALSE(server.Contacted());

    // ClearCatalogue drops the loaded descriptions; DeleteCatalogueFile removes the file itself.
    ClearCatalogue(def);
    EXPECT_FALSE(CatalogueDescription(def, 0));
    DeleteCatalogueFile(def);
    EXPECT_FALSE(std::filesystem::exists(CatalogueFilePath(def)));
}

TEST_F(CatalogueTest, NeverAskFlagOnAnEmptyCatalogueSendsNothing) {
    Listener server;
    net::ServersDef def;
    def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
    // With no file and kCatalogueNeverAsk the count is zero and no connection is attempted.
    EXPECT_EQ(CataloguePinboardCount(def, kCatalogueNeverAsk), 0u);
    EXPECT_FALSE(server.Contacted());
}

TEST_F(CatalogueTest, FieldThirtyTwoKeepsTheCatalogueExpiredSoTheServerIsAskedButNotOnEveryCall) {
    Listener server;
    net::ServersDef def;
    def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
    // Field 32 in the first record keeps the catalogue expired, so kCatalogueMayFetch connects;
    // the fetch fails, and both the file and its one record stay.
    WriteCatalogue(def, Dmpb([](net::KexoLibClient& c) {
                       c.AddString(3, "estate.shops");
                       c.AddInt(32, 1);
                   }));
    EXPECT_EQ(CataloguePinboardCount(def, kCatalogueMayFetch), 1u);  // the failed fetch changes nothing
    EXPECT_TRUE(server.Contacted());
    EXPECT_TRUE(std::filesystem::exists(CatalogueFilePath(def)));
    // Forget empties the queue, so the second call is judged only by new connection attempts.
    server.Forget();
    EXPECT_EQ(CataloguePinboardCount(def, kCatalogueMayFetch), 1u);  // a failed fetch is not repeated at once
    EXPECT_FALSE(server.Contacted());
}

TEST_F(CatalogueTest, TheBackOffAfterAFailedFetchIsTracedOnce) {
    Listener server;  // accepts nothing: the catalogue request fails
    net::ServersDef def;
    def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
    testing::TraceCollector trace;
    // Four calls against a server that never answers all count zero, yet the failure and the
    // 300-second back-off are each traced only once.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CataloguePinboardCount(def, kCatalogueMayFetch), 0u);
    EXPECT_EQ(trace.Count("not asked again for 300 seconds\n"), 1) << trace.Text();
    EXPECT_EQ(trace.Count("Pinboard catalogue of " + def.address + " not received"), 1);
}

TEST_F(CatalogueTest, AddressTextNeverLeavesTheDataFolder) {
    net::ServersDef def;
    // Backslashes, slashes and the colon become underscores while dots stay: this address gives
    // ".._.._windows_system32_8080.pindati" inside the test folder.
    def.SetAddress("..\\..\\windows/system32:8080");
    const std::string path = CatalogueFilePath(def);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder_);
    EXPECT_EQ(std::filesystem::path(path).filename(), ".._.._windows_system32_8080.pindati");
    net::ServersDef dots;
    // An address of just ".." gets port 80 and a leading underscore, giving "_.._80.pindati".
    dots.SetAddress("..");
    EXPECT_EQ(std::filesystem::path(CatalogueFilePath(dots)).filename(), "_.._80.pindati");
}

TEST_F(CatalogueTest, FetchWritesTheServersRecordsAndLoadsThem) {
    // Skipped when the reference server is not built; it is started with --no-discovery.
    if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    net::testing::RefServer ref({"--no-discovery"});
    ASSERT_NE(ref.port(), 0);
    net::ServersDef def;
    def.SetAddress("127.0.0.1:" + std::to_string(ref.port()));
    // A real fetch: the reference server supplies at least ten pinboards, among them DEPT.UNITS
    // with kinds "SS" and Active status.
    const std::size_t count = CataloguePinboardCount(def, kCatalogueMayFetch);
    EXPECT_GE(count, 10u);
    auto units = FindCataloguePinboard(def, "DEPT.UNITS", true);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->kinds, "SS");
    EXPECT_STREQ(PinboardStatusText(units->status), "Active");

    // The file holds exactly the "DMPB" records, one after another.
    std::ifstream in(CatalogueFilePath(def), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t records = 0, offset = 0;
    // Each record starts with a 4-character type and, at offset 4, a 32-bit length covering the
    // whole record; stepping by it must land exactly on the file's end after as many records as
    // were counted.
    while (offset + 8 <= bytes.size()) {
        auto r = net::AsBytes(std::string_view(bytes).substr(offset));
        EXPECT_EQ(net::RecordType(r), "DMPB");
        offset += net::LoadU32(r.data() + 4);
        ++records;
    }
    EXPECT_EQ(offset, bytes.size());
    EXPECT_EQ(records, count);
}

class FakeStore : public BrowserEmulationStore {
public:
    std::string HostProcessName() override { return process; }
    bool OpenKey(Hive h) override { return open[h]; }
    std::optional<std::uint32_t> ReadNumber(Hive h, const std::string& name) override {
        auto it = values.find({h, name});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool WriteNumber(Hive h, const std::string& name, std::uint32_t v) override {
        // A write succeeds only on a hive that is both writable and open.
        if (!writable[h] || !open[h]) return false;
        values[{h, name}] = v;
        return true;
    }
    bool CreateKey(Hive h) override {
        // Creating a key opens it, so a later WriteNumber on that hive can succeed.
        if (creatable[h]) open[h] = true;
        return creatable[h];
    }

    std::string process = "EXCEL";
    std::map<Hive, bool> open, writable, creatable;
    std::map<std::pair<Hive, std::string>, std::uint32_t> values;
};

TEST(BrowserEmulationTest, WritesTheNewestModeWhereItCan) {
    using Hive = BrowserEmulationStore::Hive;
    const Hive lm = Hive::LocalMachine, cu = Hive::CurrentUser;
    struct Case {
        const char* what;
        bool lmOpen, cuOpen, lmWritable, lmCreatable, cuCreatable;
        std::optional<std::uint32_t> cuValue;
        std::optional<std::uint32_t> lmExpected, cuExpected;
    } cases[] = {
        {"machine key open", true, true, true, false, false, std::nullopt, 11001, std::nullopt},
        {"machine write fails: user", true, true, false, false, false, 10000, std::nullopt, 11001},
        {"only the user key", false, true, true, false, false, std::nullopt, std::nullopt, 11001},
        {"already set", true, true, true, false, false, 11001, std::nullopt, 11001},
        {"no key: machine created", false, false, true, true, true, std::nullopt, 11001, std::nullopt},
        {"no key: user created", false, false, true, false, true, std::nullopt, std::nullopt, 11001},
    };
    // Expected: 11001 in the machine hive when it is open and writable, else in the user hive
    // (replacing 10000). Nothing is written when the user hive already holds 11001. With no key
    // open, a new key is made in the machine hive if it can be, else in the user hive.
    for (const auto& c : cases) {
        FakeStore s;
        s.open = {{lm, c.lmOpen}, {cu, c.cuOpen}};
        s.writable = {{lm, c.lmWritable}, {cu, true}};
        s.creatable = {{lm, c.lmCreatable}, {cu, c.cuCreatable}};
        // The value is named by the process name plus ".exe".
        if (c.cuValue) s.values[{cu, "EXCEL.exe"}] = *c.cuValue;
        EnsureBrowserEmulation(s);
        EXPECT_EQ(s.ReadNumber(lm, "EXCEL.exe"), c.lmExpected) << c.what;
        EXPECT_EQ(s.ReadNumber(cu, "EXCEL.exe"), c.cuExpected) << c.what;
    }
    // With no process name nothing is written, even though both hives are open and writable.
    FakeStore unknown;
    unknown.process.clear();
    unknown.open = {{lm, true}, {cu, true}};
    unknown.writable = {{lm, true}, {cu, true}};
    EnsureBrowserEmulation(unknown);
    EXPECT_TRUE(unknown.values.empty());
}

}  // namespace
}  // namespace pinboard
