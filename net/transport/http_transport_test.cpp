/*
 * Runs the HTTP transport and the server catalogue against FakeServer scripts on the loopback
 * address. Most tests use HttpScript, which answers one request with a set status and body and
 * keeps the request text so the request line and headers can be checked; the deadline tests use
 * scripts that hold the exchange open and check each call returns well before a generous bound.
 * The catalogue tests check the refreshed file, the messages for error statuses and how sections
 * are read back.
 */
#include "net/transport/http_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "net/transport/fake_server_test_util.h"
#include "net/transport/request_deadline.h"
#include "net/transport/server_catalogue.h"

namespace net {
namespace {

using testing::FakeServer;
using testing::Peer;

// Answers one HTTP request with the given status and body, remembering the request it saw.
struct HttpScript {
    int status = 200;
    std::string body;
    std::mutex m;
    std::string seen;

    // The head is read one byte at a time up to the blank line so nothing past it is consumed; an
    // empty read means the peer closed, and the script leaves without answering.
    void operator()(Peer& p) {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            std::string c = p.Read(1);
            if (c.empty()) return;
            head += c;
        }
        std::size_t at = head.find("Content-Length: ");
        std::string requestBody;
        // 16 is the length of "Content-Length: "; stoul stops at the "\r" ending the value, and
        // exactly that many body bytes are read.
        if (at != std::string::npos) requestBody = p.Read(std::stoul(head.substr(at + 16)));
        {
            // The script runs on the server's thread while the test calls Seen, so both sides take
            // m.
            std::lock_guard<std::mutex> g(m);
            seen = head + requestBody;
        }
        p.Write("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body);
    }
    std::string Seen() {
        std::lock_guard<std::mutex> g(m);
        return seen;
    }
};

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HttpTransport, PostSendsTheRecordToItsTypePath) {
    HttpScript script;
    // Built with an explicit length because the body holds zero bytes.
    script.body = std::string("PINR\x08\0\0\0", 8);
    FakeServer server(std::ref(script));
    std::vector<std::uint8_t> record = {'P', 'I', 'N', 'B', 8, 0, 0, 0}, reply;
    ASSERT_TRUE(HttpPostRecord("127.0.0.1", server.port(), record, reply));
    EXPECT_EQ(std::string(reply.begin(), reply.end()), script.body);
    std::string seen = script.Seen();
    // 22 characters: "POST ", the fixed "/KEXO/b/", the type "PINB" from the record's first four
    // bytes, then " HTTP".
    EXPECT_EQ(seen.substr(0, 22), "POST /KEXO/b/PINB HTTP");
    EXPECT_NE(seen.find("User-Agent: Brantwell Excel,Sep 17 2018\r\n"), std::string::npos);
    EXPECT_NE(seen.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
}

TEST(HttpTransport, BodyReadingStopsAtTheCap) {
    EXPECT_EQ(KexoLibHost::kMaxReplyBytes, 0x12BFFFFFu);
    HttpScript script;
    script.body = std::string(10000, 'b');
    FakeServer server(std::ref(script));
    std::vector<std::uint8_t> record = {'P', 'I', 'N', 'B', 8, 0, 0, 0}, reply;
    // A cap of 5000 under a 10000-byte body: the read stops at the cap and the post still succeeds
    // with exactly 5000 bytes.
    ASSERT_TRUE(HttpPostRecord("127.0.0.1", server.port(), record, reply, 5000));
    EXPECT_EQ(reply.size(), 5000u);
}

TEST(HttpTransport, ErrorStatusLeavesTheReplyEmpty) {
    HttpScript script;
    script.status = 500;
    script.body = "oops";
    FakeServer server(std::ref(script));
    std::vector<std::uint8_t> record = {'P', 'I', 'N', 'B', 8, 0, 0, 0}, reply;
    // A 500 answer is a completed exchange, so the post returns true with the reply emptied; only
    // a port nobody listens on gives false.
    EXPECT_TRUE(HttpPostRecord("127.0.0.1", server.port(), record, reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(HttpPostRecord("127.0.0.1", testing::ClosedPort(), record, reply));
}

TEST(HttpTransport, AuthenticatedGetSendsBasicCredentials) {
    HttpScript script;
    script.body = std::string("ABCD\x08\0\0\0", 8);
    FakeServer server(std::ref(script));
    ServersDef def;
    def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
    def.userName = "ann";
    def.password = "pw";
    std::vector<std::uint8_t> reply;
    std::string error;
    EXPECT_EQ(HttpGetRecordAuthenticated(def, "/echo.bin", reply, error), AuthenticatedGet::kReceived);
    EXPECT_EQ(reply.size(), 8u);
    // The header must carry the Base64 form of "ann:pw", with no space after "Authorization:".
    EXPECT_NE(script.Seen().find("Authorization:Basic YW5uOnB3\r\n"), std::string::npos);

    // The same entry pointed at a closed port fails outright: kFailed with a non-empty error text.
    def.SetAddress("127.0.0.1:" + std::to_string(testing::ClosedPort()));
    EXPECT_EQ(HttpGetRecordAuthenticated(def, "/echo.bin", reply, error), AuthenticatedGet::kFailed);
    EXPECT_FALSE(error.empty());
}

// Reads one HTTP request head (and the body its Content-Length announces).
bool ReadHttpRequest(Peer& p) {
    // False when the peer closes before the head is complete, so the scripts below send nothing
    // then.
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        std::string c = p.Read(1);
        if (c.empty()) return false;
        head += c;
    }
    std::size_t at = head.find("Content-Length: ");
    if (at != std::string::npos) p.Read(std::stoul(head.substr(at + 16)));
    return true;
}

// A server entry on 127.0.0.1:port with a user name: its fetches carry Basic credentials.
struct WithCredentials {
    ServersDef def;
    // Used as a temporary inside each call, where the entry lives to the end of the full
    // expression and so through the whole exchange.
    explicit WithCredentials(std::uint16_t port) {
        def.SetAddress("127.0.0.1:" + std::to_string(port));
        def.userName = "ann";
        def.password = "secret";
    }
};

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Servers that hold an HTTP exchange: never answering, or answering one byte every 300 ms (the whole
// answer would take over 20 s, and bytes keep coming, so no idle or low-speed limit fires). Every
// exchange ends at its 1 s deadline as a failure.
TEST(HttpTransport, SlowServersEndAtTheDeadline) {
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n" + std::string(40, 'x');
    struct Case {
        const char* name;
        FakeServer::Script script;
    };
    const std::vector<Case> cases = {
        {"never answers", [](Peer& p) { if (ReadHttpRequest(p)) p.Drain(); }},
        {"trickles the head", [&](Peer& p) { if (ReadHttpRequest(p)) p.Trickle(answer, 300ms); }},
        {"trickles the body", [&](Peer& p) {
             if (!ReadHttpRequest(p)) return;
             // The head arrives at once and only the 40 body bytes trickle, 12 s at 300 ms each,
             // so the deadline ends the exchange mid-body; the post must still fail with an empty
             // reply.
             p.Write(answer.substr(0, answer.size() - 40));
             p.Trickle(std::string(40, 'x'), 300ms);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each exchange gets its own server in its own block, so one server is gone before the
            // next starts.
            FakeServer server(c.script);
            std::vector<std::uint8_t> record = {'P', 'I', 'N', 'B', 8, 0, 0, 0}, reply;
            const auto start = Clock::now();
            EXPECT_FALSE(HttpPostRecord("127.0.0.1", server.port(), record, reply, KexoLibHost::kMaxReplyBytes, 1s));
            // 6 s leaves room over the 1 s budget for start-up and teardown, yet stays far below
            // what a trickled answer needs.
            EXPECT_LT(Clock::now() - start, 6s);
            EXPECT_TRUE(reply.empty());
        }
        {
            FakeServer server(c.script);
            std::vector<std::uint8_t> reply;
            std::string errorText;
            const auto start = Clock::now();
            EXPECT_EQ(HttpGetRecordAuthenticated(WithCredentials(server.port()).def, "/KEXO/PINB?19=x", reply, errorText,
                                                 KexoLibHost::kMaxReplyBytes, 1s),
                      AuthenticatedGet::kFailed);
            EXPECT_LT(Clock::now() - start, 6s);
        }
    }
}

// A worksheet call's deadline bounds an HTTP exchange made within it, whatever budget the exchange asks.
TEST(HttpTransport, CallDeadlineBoundsTheExchange) {
    FakeServer server([](Peer& p) { if (ReadHttpRequest(p)) p.Drain(); });
    std::vector<std::uint8_t> reply;
    std::string errorText;
    const auto start = Clock::now();
    {
        // The scope sets a 1 s call deadline on this thread while the exchange asks for 60 s, so
        // only the call deadline explains a return within 6 s.
        CallDeadlineScope call(1s);
        EXPECT_EQ(HttpGetRecordAuthenticated(WithCredentials(server.port()).def, "/x", reply, errorText,
                                             KexoLibHost::kMaxReplyBytes, 60s),
                  AuthenticatedGet::kFailed);
    }
    EXPECT_LT(Clock::now() - start, 6s);
}

// A request carrying credentials never follows a redirect: the answer is a failure naming the refusal,
// and the host the redirect names hears nothing.
TEST(HttpTransport, AuthenticatedGetRefusesRedirects) {
    // This server only reads; its connection count shows whether the redirect was followed.
    FakeServer elsewhere([](Peer& p) { ReadHttpRequest(p); });
    const std::string location = "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/elsewhere";
    FakeServer server([&](Peer& p) {
        if (!ReadHttpRequest(p)) return;
        p.Write("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    std::vector<std::uint8_t> reply;
    std::string errorText;
    EXPECT_EQ(HttpGetRecordAuthenticated(WithCredentials(server.port()).def, "/KEXO/PINB?19=x", reply, errorText),
              AuthenticatedGet::kFailed);
    EXPECT_NE(errorText.find("redirect refused"), std::string::npos) << errorText;
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(elsewhere.connections(), 0);
}

TEST(HttpTransport, GetFileDownloadsAndNamesTheServer) {
    HttpScript script;
    script.body = "file bytes";
    FakeServer server(std::ref(script));
    ServersDef def;
    def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
    auto file = std::filesystem::path(::testing::TempDir()) / "download.bin";
    std::string serverText;
    // The space is escaped to %20, while "?", "&", "=" and the already escaped "%41" go as they
    // are.
    ASSERT_TRUE(HttpGetFile(def, "/vts/data/New Plymouth.txt?a=1&b=%41", file, serverText));
    EXPECT_EQ(ReadFile(file), "file bytes");
    // The fake server's port is not 80, so serverText takes the host:port form, the same text the
    // entry was given.
    EXPECT_EQ(serverText, def.address);
    EXPECT_EQ(script.Seen().substr(0, 45), "GET /vts/data/New%20Plymouth.txt?a=1&b=%41 HT");
}

TEST(ServerCatalogue, RefreshWritesCleanLinesAnd404KeepsTheOldFile) {
    auto dir = std::filesystem::path(::testing::TempDir()) / "catalogue";
    std::filesystem::create_directories(dir);
    {
        HttpScript script;
        // Leading blanks, a tab, a CRLF ending and an empty line: the stored catalogue holds
        // trimmed, non-empty lines ending in "\n", while vtsexcel.txt keeps the body byte for
        // byte.
        script.body = "  mapdef\r\n\r\n\tname x\nend\n";
        FakeServer server(std::ref(script));
        ServersDef def;
        def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
        EXPECT_EQ(RefreshCatalogue(def, dir, true), "");
        EXPECT_EQ(ReadFile(CatalogueFilePath(dir, def)), "mapdef\nname x\nend\n");
        auto sections = ReadCatalogue(CatalogueFilePath(dir, def));
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].kind, CatalogueSection::Kind::Map);
        EXPECT_EQ(sections[0].lines, std::vector<std::string>{"name x"});
        EXPECT_EQ(ReadFile(dir / "vtsexcel.txt"), script.body);
        EXPECT_EQ(script.Seen().substr(0, 27), "GET /brantwell-vts.txt HTTP");
    }
    for (int status : {404, 500}) {
        HttpScript script;
        script.status = status;
        FakeServer server(std::ref(script));
        ServersDef def;
        def.SetAddress("127.0.0.1:" + std::to_string(server.port()));
        // The temporary stream is flushed and closed at the end of the statement, so the old file
        // exists before the refresh.
        std::ofstream(CatalogueFilePath(dir, def)) << "old\n";
        std::string message = RefreshCatalogue(def, dir, false);
        // 404 and other failures give different messages, and in both the old file is left as it
        // was.
        EXPECT_EQ(message, status == 404 ? "URL or file not found"
                                         : "Request to server failed with error=500.  Update failed");
        EXPECT_EQ(ReadFile(CatalogueFilePath(dir, def)), "old\n");
    }
}

TEST(ServerCatalogue, SectionsOfMapsAndOverlays) {
    auto file = std::filesystem::path(::testing::TempDir()) / "sections.dat";
    // "stray" and "ignored" lie outside any section, the overlay has CRLF endings, and the last
    // mapdef never reaches end.
    std::ofstream(file, std::ios::binary) << "stray\nmapdef\na\nb\nend\nignored\noverlaydef\r\nc\r\nend\nmapdef\nunclosed\n";
    auto sections = ReadCatalogue(file);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sections[1].kind, CatalogueSection::Kind::Overlay);
    EXPECT_EQ(sections[1].lines, std::vector<std::string>{"c"});
    // An unclosed final section is still returned with the lines read so far.
    EXPECT_EQ(sections[2].lines, std::vector<std::string>{"unclosed"});
    // A missing file reads as no sections.
    EXPECT_TRUE(ReadCatalogue(file.string() + ".missing").empty());
}

}  // namespace
}  // namespace net
