/*
 * Tests the HTTP pinboard query: URL building, the bounded answer memory and the field-3
 * conversion run offline, and whole calls run against the reference server. The fixture starts
 * that server with a users file and a pinboard that always fails, and skips those tests when the
 * server is not built.
 */
#include "pinboard/http_query.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/kexo_client.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/servers_def.h"
#include "pinboard/pinboard_test_util.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"

namespace pinboard {
namespace {

using testing::Result;

// Builds the bytes of a "PINR" record whose fields the given function adds, the same form an HTTP
// answer is turned into.
std::vector<std::uint8_t> PinrWith(void (*add)(net::KexoLibClient&)) {
    net::KexoLibClient c;
    c.BeginRecord("PINR");
    add(c);
    auto b = c.TxBuffer();
    return {b.begin(), b.end()};
}

// An empty P1 writes no "p1=", yet P2 still brings its ampersand; parameters are not escaped, so
// "&x=1" inside P1 reads as further query text.
TEST(PinboardHttpUrlTest, ParametersFollowFieldTwentyUnescaped) {
    struct Case {
        std::array<std::string_view, 6> p;
        const char* url;
    } cases[] = {
        {{}, "/KEXO/PINB?19=shop.sales&20="},
        {{"", "B"}, "/KEXO/PINB?19=shop.sales&20=&p2=B"},
        {{"A", "B", "", "", "", "F"}, "/KEXO/PINB?19=shop.sales&20=p1=A&p2=B&p6=F"},
        {{"New Plymouth&x=1"}, "/KEXO/PINB?19=shop.sales&20=p1=New Plymouth&x=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(PinboardHttpUrl("shop.sales", c.p), c.url);
    // A 5000-character P1 is cut so that the whole URL is exactly kHttpUrlMax characters long.
    EXPECT_EQ(PinboardHttpUrl("n", {std::string(5000, 'x')}).size(), kHttpUrlMax);
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t fill) { return std::vector<std::uint8_t>(n, fill); }

// The least recently used answer goes first; a lookup counts as a use, and a replaced answer is counted
// once.
TEST(HttpAnswerMemoryTest, LeastRecentlyUsedAnswersMakeWay) {
    // Each entry costs 2 + 100 + 160 = 262 bytes, so a cap of 786 holds exactly three.
    const std::size_t entry = HttpAnswerMemory::Cost("k1", Bytes(100, 1));
    HttpAnswerMemory memory(3 * entry);
    memory.Store("k1", Bytes(100, 1));
    memory.Store("k2", Bytes(100, 2));
    memory.Store("k3", Bytes(100, 3));
    EXPECT_EQ(memory.Bytes(), 3 * entry);
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(memory.Find("k1", got));  // k1 is now the most recent, k2 the oldest
    EXPECT_EQ(got, Bytes(100, 1));
    // k3 already exists, so its old 262 bytes go before the new 262 come in, and the total stays
    // at 786.
    memory.Store("k3", Bytes(100, 4));     // replaced in place: nothing has to go
    EXPECT_EQ(memory.Size(), 3u);
    // After the lookup and the replacement the order is k3, k1, k2, so k2 is at the back and makes
    // way for k4.
    memory.Store("k4", Bytes(100, 5));
    EXPECT_FALSE(memory.Find("k2", got));  // dropped: the next call asks the server again
    for (const char* kept : {"k1", "k3", "k4"}) EXPECT_TRUE(memory.Find(kept, got)) << kept;
    EXPECT_EQ(memory.Size(), 3u);
    EXPECT_LE(memory.Bytes(), 3 * entry);
}

TEST(HttpAnswerMemoryTest, TheCapCountsKeysAndAnswers) {
    HttpAnswerMemory memory(10000);
    std::vector<std::uint8_t> got;
    // A long key costs as much as a long answer.
    memory.Store(std::string(9000, 'k'), {});
    // "small" costs 5 + 2000 + 160 = 2165; together with 9160 that passes 10000, so the long key,
    // being least recently used, is evicted.
    memory.Store("small", Bytes(2000, 7));
    EXPECT_FALSE(memory.Find(std::string(9000, 'k'), got));
    EXPECT_TRUE(memory.Find("small", got));
    // An answer bigger than the whole cap is not kept and leaves the others alone.
    memory.Store("huge", Bytes(20000, 1));
    EXPECT_FALSE(memory.Find("huge", got));
    EXPECT_TRUE(memory.Find("small", got));
    // Many distinct calls never take the memory past its cap.
    for (int i = 0; i < 1000; ++i) {
        // Each of these keys costs at most 34 + 40 + 160 = 234 bytes, so once "small" has gone, 42
        // of them fit under 10000.
        memory.Store("/KEXO/PINB?19=shop.units&20=p1=" + std::to_string(i), Bytes(40, 1));
        ASSERT_LE(memory.Bytes(), 10000u);
    }
    EXPECT_GT(memory.Size(), 10u);
    // A fresh memory counts nothing against its cap.
    EXPECT_EQ(HttpAnswerMemory().Bytes(), 0u);
    EXPECT_EQ(kHttpAnswerMemoryCap, 32u << 20);
}

TEST(PinboardHttpAnswerTest, FieldThreeByTypeLetter) {
    {
        Result r;
        EXPECT_TRUE(SetResultFromField3(PinrWith([](net::KexoLibClient& c) { c.AddInt(3, 16); }), r.get()));
        EXPECT_EQ(r.get()->xltype, xl::xltypeNum | xl::xlbitDLLFree);
        EXPECT_EQ(r.get()->val.num, 16.0);
    }
    {
        Result r;
        SetResultFromField3(PinrWith([](net::KexoLibClient& c) { c.AddInt64(3, 12345678); }), r.get());
        EXPECT_DOUBLE_EQ(r.get()->val.num, 1234.5678);
    }
    {
        Result r;
        SetResultFromField3(PinrWith([](net::KexoLibClient& c) { c.AddDouble(3, 2.5); }), r.get());
        EXPECT_EQ(r.get()->val.num, 2.5);
    }
    {
        Result r;
        SetResultFromField3(PinrWith([](net::KexoLibClient& c) {
                                // Field 70 comes first and is skipped; the string in field 3 is
                                // the answer.
                                c.AddInt(70, 1);
                                c.AddString(3, "Queen St");
                            }),
                            r.get());
        EXPECT_EQ(r.Type(), xl::xltypeStr);
        EXPECT_NE(r.get()->xltype & xl::xlbitDLLFree, 0u);
        EXPECT_EQ(r.Text(), "Queen St");
    }
    {
        Result r;
        SetResultFromField3(PinrWith([](net::KexoLibClient& c) {
                                c.AddUtcTime(3, base::CalendarRecord{2024, 3, 0, 9, 14, 5, 7, 0});
                            }),
                            r.get());
        // The time becomes day, month-name and year text, with a dot before the seconds.
        EXPECT_EQ(r.Text(), "09-Mar-2024 14:05.07");
    }
    {
        Result r;
        // A field 3 of type "A" returns false and leaves the error code set here in place.
        r.get()->val.err = xl::xlerrRef;  // "A": the caller's error result stays as it is
        EXPECT_FALSE(SetResultFromField3(PinrWith([](net::KexoLibClient& c) { c.AddNull(3); }), r.get()));
        EXPECT_EQ(r.get()->val.err, xl::xlerrRef);
    }
    {
        Result r;
        // With no field 3 at all, the result becomes #N/A.
        EXPECT_FALSE(SetResultFromField3(PinrWith([](net::KexoLibClient& c) { c.AddInt(4, 1); }), r.get()));
        EXPECT_EQ(r.get()->xltype, xl::xltypeErr | xl::xlbitDLLFree);
        EXPECT_EQ(r.get()->val.err, xl::xlerrNA);
    }
    Result r;
    // An empty record has no fields, so it also gives false.
    EXPECT_FALSE(SetResultFromField3({}, r.get()));
}

// Against the reference server, which needs Basic authorisation for HTTP pinboard queries.
class HttpQueryServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
        users_ = std::filesystem::temp_directory_path() / ("pinboard-users-" + std::to_string(::getpid()));
        // The second user has an empty password, which the empty-password test depends on.
        std::ofstream(users_) << "ann:secret\nbob:\n";
        server_ = std::make_unique<net::testing::RefServer>(std::vector<std::string>{
            "--users", users_.string(), "--no-discovery", "--fault-pinboard", "estate.lastday:http500"});
        ASSERT_NE(server_->port(), 0);
    }
    void TearDown() override {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove(users_, ec);
    }
    void Configure(net::ServersDef& def, const char* user, const char* password) {
        def.SetAddress("127.0.0.1:" + std::to_string(server_->port()));
        def.userName = user;
        def.password = password;
    }

    std::filesystem::path users_;
    std::unique_ptr<net::testing::RefServer> server_;
};

TEST_F(HttpQueryServerTest, SecondIdenticalCallIsAnsweredFromMemory) {
    net::ServersDef def;
    Configure(def, "ann", "secret");
    bool sent = false;
    const std::string url = PinboardHttpUrl("shop.town", {"3"});
    auto first = PinboardHttpAnswer(def, url, &sent);
    // The first call goes to the server; the identical second call is served from memory and sends
    // nothing.
    EXPECT_TRUE(sent);
    ASSERT_FALSE(first.empty());
    auto second = PinboardHttpAnswer(def, url, &sent);
    EXPECT_FALSE(sent);
    EXPECT_EQ(first, second);

    Result r;
    PinboardHttpQuery(def, "estate.shops", {}, r.get());
    EXPECT_EQ(r.get()->val.num, 16.0);
    Result money;
    PinboardHttpQuery(def, "product.price", {"100103"}, money.get());
    EXPECT_EQ(money.Type(), xl::xltypeNum);
}

TEST_F(HttpQueryServerTest, FailuresGiveAnErrorAndAreAskedAgain) {
    net::ServersDef def;
    Configure(def, "ann", "secret");
    for (const char* name : {"estate.lastday", "no.such.pinboard"}) {  // status 500, status 404
        // Each failure is remembered as an empty answer, yet every call sends a request again.
        for (int i = 0; i < 2; ++i) {
            bool sent = false;
            EXPECT_TRUE(PinboardHttpAnswer(def, PinboardHttpUrl(name, {}), &sent).empty()) << name;
            EXPECT_TRUE(sent) << name;
        }
        Result r;
        PinboardHttpQuery(def, name, {}, r.get());
        EXPECT_EQ(r.get()->val.err, xl::xlerrNA);
    }
    net::ServersDef wrong;
    // A wrong password yields an error value rather than an answer.
    Configure(wrong, "ann", "guess");
    Result r;
    PinboardHttpQuery(wrong, "estate.shops", {}, r.get());
    EXPECT_EQ(r.Type(), xl::xltypeErr);
}

TEST_F(HttpQueryServerTest, EmptyPasswordAndSpacesInParametersWork) {
    net::ServersDef def;
    Configure(def, "bob", "");  // "Authorization:Basic " of "bob:"
    Result r;
    // A space inside a parameter must survive the request for this call to yield a number.
    PinboardHttpQuery(def, "town.population", {"New Plymouth"}, r.get());
    ASSERT_EQ(r.Type(), xl::xltypeNum);
    EXPECT_GT(r.get()->val.num, 0.0);
}

TEST_F(HttpQueryServerTest, AnswersAreKeptPerServerAndUser) {
    net::ServersDef ann, bob;
    Configure(ann, "ann", "secret");
    Configure(bob, "bob", "");
    const std::string url = PinboardHttpUrl("shop.name", {"2"});
    bool sent = false;
    PinboardHttpAnswer(ann, url, &sent);
    // The same URL still goes out for the second user, because each host, port and user name has
    // its own memory.
    PinboardHttpAnswer(bob, url, &sent);
    EXPECT_TRUE(sent);
    EXPECT_NE(&HttpAnswersFor(ann), &HttpAnswersFor(bob));
}

}  // namespace
}  // namespace pinboard
