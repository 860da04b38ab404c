// Scripted exchanges with a running server, byte for byte: native probe, greetings, login and pinboard answers;
// the HTTP routes; and every fault mode.
#include "refserver/vts_server.h"
#include "refserver/wire_record.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace refserver {
namespace {

using namespace std::string_literals;

// --- request and reply bytes, written out by hand -------------------------------------------------------------

std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Builds one record: a four-byte type, then a 32-bit little-endian length that counts the 8-byte
// header as well as the fields, then the fields. Rec("QERR", "") is thus 8 bytes, "QERR" then 08
// 00 00 00, and Pinb("estate.shops", "") comes to 8 + 15 + 3 + 6 + 6 = 38 bytes.
std::string Rec(const std::string& type, const std::string& fields) { return type + Le32(8 + fields.size()) + fields; }
// A text field: 't', a one-byte field id, a one-byte length and the bytes, so T(3, "abc") takes 5
// bytes; the single length byte limits a text to 255 bytes, and the texts used here are short
// enough.
std::string T(int id, const std::string& text) { return "t"s + char(id) + char(text.size()) + text; }
// An integer field: 'E', the id, then the value as four little-endian bytes, six bytes in all; a
// negative value goes through as its two's-complement bit pattern.
std::string E(int id, int32_t v) { return "E"s + char(id) + Le32(uint32_t(v)); }
// A text field whose id takes four bytes: the marker byte, the id little-endian, then a one-byte
// length and the text.
std::string TW(uint32_t id, const std::string& text) { return "\xF4"s + Le32(id) + char(text.size()) + text; }
// A real field: 'i', the id, then the eight bytes of the double copied as they lie in memory, so
// in host byte order rather than through Le32.
std::string Real(int id, double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return "i"s + char(id) + b;
}
// Marks a record carried among another record's fields with a leading '+'; SubRecords below pulls
// such records back out.
std::string Nested(const std::string& record) { return "+" + record; }
// A pinboard request: field 19 names the pinboard and field 20 carries its parameters as a query
// string such as "p1=2&p2=DAI", followed by two fixed integer fields this helper always adds.
std::string Pinb(const std::string& name, const std::string& params) {
    return Rec("PINB", T(19, name) + T(20, params) + E(32, 1) + E(27, 141));
}

// --- a raw TCP client ------------------------------------------------------------------------------------------

class Client {
public:
    // Connects to the loopback address at once; a failed connect is recorded as a failure, but the
    // object still exists, so later sends fail their own checks instead of crashing.
    explicit Client(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "connect";
    }
    // Closing the socket is what the server sees as the end of the connection; tests rely on scope
    // to close their clients.
    ~Client() { close(fd_); }
    int fd() const { return fd_; }
    // MSG_NOSIGNAL turns a write to a connection the server already closed into an error return
    // instead of a SIGPIPE that would end the test process; a short or failed send is recorded as
    // a failure.
    void Send(const std::string& b) { ASSERT_EQ(send(fd_, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
    // Reads until `n` bytes arrived, the peer closed, or `ms` passed without data; `closed` tells which.
    std::string Read(size_t n, int ms = 3000) {
        std::string out;
        closed = false;
        // The `ms` limit applies to each wait, not to the whole read: a peer that sends a byte
        // every second keeps the loop going well past `ms`. Read(0) returns an empty string at
        // once.
        while (out.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            // A timeout or poll error ends the read with what has arrived and leaves `closed`
            // false, which is how tests tell a silent server from one that hung up.
            if (poll(&p, 1, ms) <= 0) break;
            char buf[65536];
            // Never asks for more than the bytes still wanted, so a record that follows stays in
            // the socket for the next call.
            const ssize_t got = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            // Zero is an orderly close by the peer and a negative value an error such as a reset;
            // both count as closed.
            if (got <= 0) {
                closed = true;
                break;
            }
            out.append(buf, size_t(got));
        }
        return out;
    }
    // Reads one whole record, the 8-byte header first and then as many bytes as its length field
    // says remain; a header cut short by a silent or closed peer is returned as it is, so a
    // comparison with a full record fails visibly.
    std::string ReadRecord() {
        std::string head = Read(8);
        if (head.size() < 8) return head;
        // The length is little-endian, as Le32 writes it, and includes the header itself: for a
        // length of 14, six more bytes are read.
        const uint32_t len = uint32_t(uint8_t(head[4])) | uint32_t(uint8_t(head[5])) << 8 |
                             uint32_t(uint8_t(head[6])) << 16 | uint32_t(uint8_t(head[7])) << 24;
        return head + Read(len - 8);
    }
    // Asks for 16 MiB, more than any answer here, so in practice this reads until the server
    // closes or stays quiet for `ms`.
    std::string ReadAll(int ms = 3000) { return Read(size_t(1) << 24, ms); }
    // Set by each Read: true when that read ended because the peer closed or the socket failed.
    bool closed = false;

private:
    int fd_ = -1;
};

// The protocol 3 greeting and a login without credentials, as a client without a user name sends them.
void Greeted(Client& c) {
    c.Send("KEXC" + Le32(1));
    // Nothing is read after either send: the caller's next ReadRecord gets the answer to its own
    // request, so neither the greeting nor this login draws a reply on the connection.
    c.Send(Rec("LGIN", T(1, "") + E(7, 4242) + E(8, 3)));
}

// Sends a GET on a fresh connection and returns everything until the server closes; "Connection:
// close" is what makes it close, so ReadAll ends promptly instead of waiting out its quiet period.
// `extra` must hold whole header lines, each ending in CRLF, as it goes just before the blank
// line.
std::string HttpGet(uint16_t port, const std::string& target, const std::string& extra = "") {
    Client c(port);
    c.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n");
    return c.ReadAll();
}
// Everything after the first blank line; an answer without a complete head gives an empty body, as
// does a connection closed without any answer.
std::string Body(const std::string& response) {
    const auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}
// "HTTP/1.1 " is nine bytes, so atoi from offset 9 reads the three-digit status and stops at the
// space after it. Answers of 12 bytes or fewer give 0, which the malformed-request test takes to
// mean no answer at all.
int StatusOf(const std::string& response) { return response.size() > 12 ? std::atoi(response.c_str() + 9) : 0; }

// --- servers under test ----------------------------------------------------------------------------------------

std::filesystem::path TempDir() {
    // mkdtemp replaces the six X's with a unique suffix and creates the directory, so each server
    // gets an empty data directory of its own that its test removes afterwards.
    char tmpl[] = "/tmp/vts-test-XXXXXX";
    return mkdtemp(tmpl);
}

// Parses the arguments as the command line would, then forces port 0 on all three sockets so the
// kernel picks free ones; the numbers it chose come back through port(), discovery_port() and
// grid_port(). EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a
// value; callers check the pointer.
std::unique_ptr<VtsServer> StartServer(const std::vector<std::string>& args) {
    std::string error;
    auto options = ParseServerOptions(args, error);
    EXPECT_TRUE(options) << error;
    if (!options) return nullptr;
    options->port = 0;
    options->discovery_port = 0;  // free UDP ports, so tests never meet another server's
    options->grid_port = 0;
    auto server = VtsServer::Create(std::move(*options), error);
    EXPECT_TRUE(server) << error;
    // Start runs before the pointer is returned, so a test can connect as soon as it holds it.
    if (server) server->Start();
    return server;
}

// One server for the whole suite, started once with a fault attached to each listed pinboard; the
// tests share it and do not depend on anything another test leaves behind.
class VtsServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory and the server are held through raw static pointers so TearDownTestSuite
        // can destroy them in a fixed order.
        data_ = new std::filesystem::path(TempDir());
        // Each --fault-pinboard value is a pinboard name and a fault separated by a colon; a fault
        // may carry a number after '=', for delay its length in milliseconds. release() hands the
        // server over to the static pointer.
        server_ = StartServer({"--data",           data_->string(),
                               "--fault-pinboard", "f.hang:hang",
                               "--fault-pinboard", "f.close:close",
                               "--fault-pinboard", "f.digit:digit",
                               "--fault-pinboard", "f.kxer:kxer",
                               "--fault-pinboard", "f.short:short",
                               "--fault-pinboard", "f.delay:delay=300",
                               "--fault-pinboard", "shop.town:http500",
                               "--fault-pinboard", "town.population:http404",
                               "--fault-pinboard", "dept.sales:wrong-table",
                               "--fault-pinboard", "f.redirect:redirect"})
                      .release();
    }
    static void TearDownTestSuite() {
        // The server is destroyed before its data directory is removed, so the database is never
        // deleted from under a running server.
        delete server_;
        std::filesystem::remove_all(*data_);
        delete data_;
    }
    static uint16_t port() { return server_->port(); }
    static VtsServer* server_;
    static std::filesystem::path* data_;
};
VtsServer* VtsServerTest::server_ = nullptr;
std::filesystem::path* VtsServerTest::data_ = nullptr;

TEST_F(VtsServerTest, ProbeIsAnsweredKexc) {
    Client c(port());
    // The four-byte probe gets a bare four-byte answer, with no record header around it.
    c.Send("KEX?");
    EXPECT_EQ(c.Read(4), "KEXC");
}

// One connection for every case, in order: each answer is read as exactly one record, so an extra
// or missing byte would shift every later comparison.
TEST_F(VtsServerTest, PinboardAnswersByteForByte) {
    struct Case {
        std::string name, params, reply;
    } cases[] = {
        {"estate.shops", "", Rec("PINR", E(3, 16))},
        {"SHOP.NAME", "p1=3", Rec("PINR", T(3, "Brantwell Takapuna"))},
        {"shop.name", "p1=npl", Rec("PINR", T(3, "Brantwell New Plymouth"))},
        {"shop.manager", "p1=GIS", Rec("PINR", "A\x03"s)},  // a shop without a manager: no value
        {"shop.units", "&p2=DAI", Rec("PINR", E(3, 0))},    // no P1: no shop
        {"product.price", "p1=100103", Rec("PINR", "I\x03"s + Le32(249000) + Le32(0))},  // 24.90 in ten-thousandths
        {"shop.opened", "p1=1", Rec("PINR", "y\x03\xD9\x07\x03\x0E\x09\x00\x00\x00\x00UTC\x00\x00\x00"s)},
        {"estate.lastday", "", Rec("PINR", "y\x03\xE8\x07\x04\x1D\x17\x3B\x3B\x00\x00UTC\x00\x00\x00"s)},
        {"no.such.pinboard", "", Rec("QERR", "")},
        {"", "", Rec("QERR", "")},
    };
    // Names match without regard to case, a shop can be given by number or by code in either case,
    // and an unknown or empty name gives an empty QERR. The price answer's 'I' field holds eight
    // bytes, the value's low and high 32-bit halves.
    Client c(port());
    // "KEXO" opens the native exchange without the greeting or a login; this server has no user
    // list, so requests are answered without them.
    c.Send("KEXO");
    for (const auto& k : cases) {
        c.Send(Pinb(k.name, k.params));
        EXPECT_EQ(c.ReadRecord(), k.reply) << k.name << " " << k.params;
    }
}

TEST_F(VtsServerTest, RealValuesRowsAndColumns) {
    Client c(port());
    Greeted(c);
    c.Send(Pinb("shop.avgday", "p1=2"));
    const std::string avg = c.ReadRecord();
    // 18 bytes = the 8-byte header, 'i', the field id 3 and the eight bytes of the double; the
    // header's length byte 0x12 is that same 18.
    ASSERT_EQ(avg.size(), 18u);
    EXPECT_EQ(avg.substr(0, 10), "PINR\x12\x00\x00\x00i\x03"s);
    double v;
    // The value is copied out rather than compared byte for byte, since an average is only checked
    // to be plausible.
    std::memcpy(&v, avg.data() + 10, 8);
    EXPECT_GT(v, 1000.0);
    // Row 3, column 2 (sent less one) of the shop list.
    c.Send(Rec("PINB", T(19, "shop.list") + T(20, "") + E(32, 1) + E(27, 141) + E(30, 2) + E(31, 1)));
    EXPECT_EQ(c.ReadRecord(), Rec("PINR", T(3, "Brantwell Takapuna")));
}

TEST_F(VtsServerTest, LocalModeFollowsTheValue) {
    Client c(port());
    Greeted(c);
    c.Send(Pinb("shop.name.local", "p1=2"));
    // With the ".local" name the answer carries field 60 after the value.
    EXPECT_EQ(c.ReadRecord(), Rec("PINR", T(3, "Brantwell Queen Street") + E(60, 1)));
    c.Send(Pinb("dept.units", "p1=2&p2=DAI"));
    const std::string units = c.ReadRecord();
    // 20 bytes = 8 of header + the 6-byte integer value + the 6-byte field 60; the value itself
    // varies, so only its field head "E\x03" and the trailing E(60, 2) are checked.
    ASSERT_EQ(units.size(), 20u);
    EXPECT_EQ(units.substr(8, 2), "E\x03"s);
    EXPECT_EQ(units.substr(14), E(60, 2));
}

TEST_F(VtsServerTest, AddressDemographic) {
    Client c(port());
    c.Send("KEXO");
    // This request carries an echoed field 70 and the address in field 71 instead of parameters in
    // field 20; the answer repeats field 70 and puts the town's text in field 71.
    c.Send(Rec("PINB", T(19, "address.demographic") + T(70, "x") + T(71, "5 Devon St, New Plymouth") + E(32, 1)));
    EXPECT_EQ(c.ReadRecord(),
              Rec("PINR", T(70, "x") + T(71,
                                         "New Plymouth, Taranaki: population 58700, median age 41.0, 23200 "
                                         "households, median income $36800")));
    // An address naming no known town gets an empty PINR rather than QERR.
    c.Send(Rec("PINB", T(19, "address.demographic") + T(71, "Nowhere") + E(32, 1)));
    EXPECT_EQ(c.ReadRecord(), Rec("PINR", ""));
}

TEST_F(VtsServerTest, UnknownRecordsAndNamedPoints) {
    Client c(port());
    c.Send("KEXO");
    // An unknown record type still gets a well-formed answer, and the connection stays usable for
    // the next request.
    c.Send(Rec("ZZZZ", E(1, 1)));
    EXPECT_EQ(c.ReadRecord(), Rec("QERR", ""));
    c.Send(Rec("DATI", T(1, "Napier")));
    EXPECT_EQ(c.ReadRecord(), Rec("QEOF", ""));
    c.Send("BAD!" + Le32(3));  // a length below the header size drops the connection
    // ReadAll waits for the close; its 2-second quiet limit keeps a server that leaves the
    // connection open from stalling the test.
    c.ReadAll(2000);
    EXPECT_TRUE(c.closed);
}

TEST_F(VtsServerTest, HttpRoutes) {
    // Record post: the same answer as over the native connection.
    {
        Client c(port());
        const std::string body = Pinb("estate.shops", "");
        // The body is the same PINB record the native tests send, posted to a path that names the
        // protocol and the record type.
        c.Send("POST /KEXO/b/PINB HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
        // The connection is kept alive, so the read ends after a second without data rather than
        // at a close; 4096 bytes is more than this answer needs.
        const std::string r = c.Read(4096, 1000);
        EXPECT_EQ(StatusOf(r), 200);
        EXPECT_EQ(Body(r), Rec("PINR", E(3, 16)));
        // Keep-alive: a second request on the same connection.
        c.Send("GET /echo.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(StatusOf(c.Read(4096, 1000)), 200);
    }
    // The XML answers share this head; a value appears as an element named f<field id>_<type
    // letter>, and an answer without a value is the bare wrapper.
    const std::string xml_head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<pinboard-response>";
    struct Case {
        std::string target;
        int status;
        std::string body;
    } cases[] = {
        {"/KEXO/PINB?19=estate.shops&20=", 200, xml_head + "<f3_E>16</f3_E></pinboard-response>\n"},
        {"/KEXO/PINB?19=shop.name&20=p1=New%20Plymouth", 200, xml_head + "</pinboard-response>\n"},
        {"/KEXO/PINB?19=shop.name&20=p1=NPL", 200,
         xml_head + "<f3_s>Brantwell New Plymouth</f3_s></pinboard-response>\n"},
        {"/KEXO/PINB?19=shop.units&20=&p2=DAI", 200, xml_head + "<f3_E>0</f3_E></pinboard-response>\n"},
        {"/KEXO/PINB?19=shop.units&20=p1=1&p2=DAI", 200, ""},  // body checked below: a number
        {"/KEXO/PINB?19=product.price&20=p1=100103", 200, xml_head + "<f3_i>24.9</f3_i></pinboard-response>\n"},
        {"/KEXO/PINB?19=shop.opened&20=p1=1", 200,
         xml_head + "<f3_s>14-Mar-2009 09:00.00</f3_s></pinboard-response>\n"},
        {"/KEXO/PINB?19=nothing&20=", 404, xml_head + "</pinboard-response>\n"},
        {"/kexo/b/pinb?19=shop.name&60=1", 404, "No table for this pinboard\n"},
        {"/nowhere", 404, "Not found\n"},
    };
    // In the GET form field 19 is the name and 20 the parameter string, which may itself hold '='
    // and %-escapes; a later "&p2=DAI" is read as a parameter of its own, as the native "&p2=DAI"
    // is. The lower-case /kexo/b/pinb path with 60=1 asks for a table, and shop.name has none.
    for (const auto& k : cases) {
        const std::string r = HttpGet(port(), k.target);
        EXPECT_EQ(StatusOf(r), k.status) << k.target;
        // An empty expected body skips the body check; the one such case, whose number varies, is
        // checked on its own below.
        if (!k.body.empty()) {
            EXPECT_EQ(Body(r), k.body) << k.target;
        }
    }
    EXPECT_NE(Body(HttpGet(port(), "/KEXO/PINB?19=shop.units&20=p1=1&p2=DAI")).find("<f3_E>"), std::string::npos);
    const std::string echo = Body(HttpGet(port(), "/echo.bin"));
    // Only the first four bytes are fixed; the rest of this file is not checked.
    EXPECT_EQ(echo.substr(0, 4), "ECHO");
}

TEST_F(VtsServerTest, TableFetches) {
    // A table fetch answers a CAC1 record: its 8-byte header, then integer field 101 (here 16),
    // then one nested CROW per row, starting at offset 14.
    const std::string cac1 = Body(HttpGet(port(), "/kexo/b/pinb?19=shop.name.local&60=1"));
    ASSERT_GE(cac1.size(), 14u);
    EXPECT_EQ(cac1.substr(0, 4), "CAC1");
    EXPECT_EQ(cac1.substr(8, 6), E(101, 16));
    // A row is '+', "CROW", its length, the row number in field 21 and the value in field 3; 8 + 6
    // + 2 + 1 + 19 adds the header, E(21, 1), the text field's marker, id and length bytes, and
    // the 19-byte name.
    const std::string first_row = "+CROW"s + Le32(8 + 6 + 2 + 1 + 19) + E(21, 1) + T(3, "Brantwell Whangarei");
    EXPECT_EQ(cac1.substr(14, first_row.size()), first_row);

    // dept.units comes back as CAC2; its first row is 20 bytes, header plus E(21, 1) plus one
    // integer value, so offset 14 holds '+' and the row header, 23 the row number and 29 the
    // value's field head.
    const std::string cac2 = Body(HttpGet(port(), "/kexo/b/pinb?19=dept.units&60=1&20=p2=DAI"));
    ASSERT_GE(cac2.size(), 14u + 25u);
    EXPECT_EQ(cac2.substr(0, 4), "CAC2");
    EXPECT_EQ(cac2.substr(14, 9), "+CROW"s + Le32(20));
    EXPECT_EQ(cac2.substr(23, 6), E(21, 1));
    EXPECT_EQ(cac2.substr(29, 2), "E\x03"s);
    // The same table by department name, given as a query parameter of its own.
    EXPECT_EQ(Body(HttpGet(port(), "/kexo/b/pinb?19=dept.units&60=1&20=&p2=Dairy")), cac2);
}

TEST_F(VtsServerTest, Catalogue) {
    const std::string r = HttpGet(port(), "/brantwell-vts.txt");
    EXPECT_EQ(StatusOf(r), 200);
    const std::string cat = Body(r);
    // The catalogue is plain text in blocks opened by a keyword line and closed by "end"; the
    // checks match whole lines, newline to newline, so a partial match cannot pass.
    EXPECT_EQ(cat.substr(0, 7), "mapdef\n");
    EXPECT_NE(cat.find("\nplace=438,142,Auckland,174.7633,36.8485\n"), std::string::npos);
    EXPECT_NE(cat.find("\nend\noverlaydef\nname=Brantwell Shops\nurl=/maps/shops.eov\n"), std::string::npos);
    // The overlay file the catalogue points to is served at that URL.
    const std::string eov = Body(HttpGet(port(), "/maps/shops.eov"));
    EXPECT_NE(eov.find("\np,174.7647,-36.8497,1450,Brantwell Queen Street, Auckland\n"), std::string::npos);
}

TEST_F(VtsServerTest, NativeFaults) {
    {
        Client c(port());
        c.Send("KEXO");
        c.Send(Pinb("f.hang", ""));
        // The hang fault sends nothing and keeps the connection open: 400 ms of silence without a
        // close.
        EXPECT_EQ(c.Read(1, 400), "");
        EXPECT_FALSE(c.closed);
    }
    // The short fault sends a QERR header whose length claims 108 bytes and then closes; the kxer
    // fault answers a KXER record and keeps the connection.
    struct Case {
        const char* name;
        std::string reply;
        bool closes;
    } cases[] = {
        {"f.close", "QERR", true},  // half of the 8-byte answer
        {"f.digit", "4042 Host is not a Veltrana server\r\n", true},
        {"f.kxer", Rec("KXER", E(1, 2) + E(2, 0) + E(3, 0)), false},
        {"f.short", "QERR"s + Le32(108), true},
    };
    // Each fault gets a new connection, since the closing faults leave theirs unusable.
    for (const auto& k : cases) {
        Client c(port());
        c.Send("KEXO");
        c.Send(Pinb(k.name, ""));
        // Asks for 64 bytes more than expected so that anything sent after the fault's bytes shows
        // up in the comparison; the half-second limit ends the read for faults that keep the
        // connection open.
        const std::string got = c.Read(k.reply.size() + 64, 500);
        EXPECT_EQ(got, k.reply) << k.name;
        EXPECT_EQ(c.closed, k.closes) << k.name;
    }
    {
        Client c(port());
        c.Send("KEXO");
        c.Send(Pinb("f.delay", ""));
        EXPECT_EQ(c.Read(1, 100), "");  // not yet
        // The 300 ms delay falls inside ReadRecord's three-second wait, and the delayed answer is
        // an empty QERR.
        EXPECT_EQ(c.ReadRecord(), Rec("QERR", ""));
    }
}

TEST_F(VtsServerTest, HttpFaults) {
    // The http500 and http404 faults show as the answer's status.
    EXPECT_EQ(StatusOf(HttpGet(port(), "/KEXO/PINB?19=shop.town&20=p1=1")), 500);
    EXPECT_EQ(StatusOf(HttpGet(port(), "/KEXO/PINB?19=town.population&20=p1=Napier")), 404);
    // A table fetch answered with a record of another type.
    EXPECT_EQ(Body(HttpGet(port(), "/kexo/b/pinb?19=dept.sales&60=1&20=p2=DAI")).substr(0, 4), "PINR");
    // Over HTTP post: a Content-Length larger than the body that follows, then the connection closes.
    Client c(port());
    const std::string body = Pinb("f.short", "");
    // No Connection header, so only the fault ends the connection; ReadAll waits up to two seconds
    // for that close.
    c.Send("POST /KEXO/b/PINB HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string r = c.ReadAll(2000);
    EXPECT_TRUE(c.closed);
    // Over HTTP the short fault shows as a Content-Length of 108 while only the 8-byte QERR
    // follows.
    EXPECT_NE(r.find("Content-Length: 108\r\n"), std::string::npos);
    EXPECT_EQ(Body(r), Rec("QERR", ""));
}

// The nested records of an answer, in order.
std::vector<std::string> SubRecords(const std::string& answer) {
    std::vector<std::string> out;
    // RecordReader splits the answer into fields; those with id -1 are kept, and the tests compare
    // each with a plain Rec(...), without the '+' it carried inside the answer.
    RecordReader r(answer);
    for (const auto& f : r.fields())
        if (f.id == -1) out.emplace_back(f.data);
    return out;
}

// One native request and its answer on a fresh connection.
std::string Exchange(uint16_t port, const std::string& request) {
    Client c(port);
    // "KEXO" and the request go in one send, so the server has to split them itself; a short or
    // missing answer comes back as whatever arrived.
    c.Send("KEXO" + request);
    return c.ReadRecord();
}

TEST_F(VtsServerTest, HttpFaultsReachThePinboardQuery) {
    // On the GET form the fault's raw bytes become the HTTP body unchanged, the same bytes a
    // native client gets.
    EXPECT_EQ(Body(HttpGet(port(), "/KEXO/PINB?19=f.digit&20=")), "4042 Host is not a Veltrana server\r\n");
    EXPECT_EQ(Body(HttpGet(port(), "/KEXO/PINB?19=f.kxer&20=")), Rec("KXER", E(1, 2) + E(2, 0) + E(3, 0)));
    // The same faults on a record post, as before.
    const std::string body = Pinb("f.kxer", "");
    Client c(port());
    c.Send("POST /KEXO/b/PINB HTTP/1.1\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body);
    EXPECT_EQ(Body(c.ReadAll()), Rec("KXER", E(1, 2) + E(2, 0) + E(3, 0)));
}

TEST_F(VtsServerTest, RedirectFault) {
    const std::string location = "Location: http://127.0.0.1:" + std::to_string(port()) + "/elsewhere\r\n";
    // Both the query form and the table fetch are redirected; the Location names this server's own
    // port.
    for (const std::string target : {"/KEXO/PINB?19=f.redirect&20=", "/kexo/b/pinb?19=f.redirect&60=1"}) {
        const std::string r = HttpGet(port(), target);
        // 20 bytes is exactly the status line with its CRLF.
        EXPECT_EQ(r.substr(0, 20), "HTTP/1.1 302 Found\r\n") << target;
        EXPECT_NE(r.find(location), std::string::npos) << r;
        EXPECT_NE(r.find("Content-Length: 0\r\n"), std::string::npos) << r;
        EXPECT_EQ(Body(r), "") << target;
    }
    const std::string body = Pinb("f.redirect", "");
    Client c(port());
    c.Send("POST /KEXO/b/PINB HTTP/1.1\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body);
    EXPECT_EQ(StatusOf(c.ReadAll()), 302);
    // Native answers are not touched.
    EXPECT_EQ(Exchange(port(), Pinb("f.redirect", "")), Rec("QERR", ""));
    EXPECT_EQ(StatusOf(HttpGet(port(), "/echo.bin")), 200);  // other pinboards and files answer as usual
}

// Heads the HTTP parser refuses: each is answered with an error status (or the connection just closes), and the
// server goes on answering.
TEST_F(VtsServerTest, MalformedHttpIsRefusedAndTheServerLives) {
    // The 70000-byte cases pass 64 KB either inside one header line or with no end to the head at
    // all; the 413 case declares a 70 MB body without sending any of it, so the refusal comes from
    // the head alone.
    struct Case {
        std::string name, bytes;
        int status;  // 0: the connection closes without an answer
    } cases[] = {
        {"garbage", "GARBAGE\r\n\r\n", 400},
        {"unknown version", "GET /echo.bin HTTP/2\r\n\r\n", 400},
        {"version 1.2", "GET /echo.bin HTTP/1.2\r\nHost: x\r\n\r\n", 400},
        {"header without colon", "GET /echo.bin HTTP/1.1\r\nNoColonHere\r\n\r\n", 400},
        {"head over 64 KB", "GET /echo.bin HTTP/1.1\r\nX-Long: " + std::string(70000, 'a') + "\r\n\r\n", 431},
        {"endless head", "GET /echo.bin HTTP/1.1\r\n" + std::string(70000, 'b'), 431},
        {"body over the limit", "POST /KEXO/b/PINB HTTP/1.1\r\nContent-Length: 70000000\r\n\r\n", 413},
        {"bad content length", "POST /KEXO/b/PINB HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", 400},
        {"control byte in the target", "GET /echo\x01.bin HTTP/1.1\r\n\r\n", 400},
        {"cut head", "GET /echo.bin HTTP/1.1\r\nHost", 0},
    };
    // Each case runs on its own connection and is followed by an ordinary HTTP request and a
    // native one, so a case that stalled or stopped the server fails at once, under its name.
    for (const auto& k : cases) {
        {
            Client c(port());
            c.Send(k.bytes);
            // Closing the sending side lets the server see the end of the stream in the middle of
            // the head; the test then expects a close without an answer.
            if (k.status == 0) shutdown(c.fd(), SHUT_WR);
            // Five seconds leaves room for the cases where the server takes in 70000 bytes before
            // refusing them.
            const std::string r = c.ReadAll(5000);
            EXPECT_TRUE(c.closed) << k.name;
            EXPECT_EQ(StatusOf(r), k.status) << k.name << ": " << r.substr(0, 80);
        }
        EXPECT_EQ(Body(HttpGet(port(), "/echo.bin")).substr(0, 4), "ECHO") << "after " << k.name;
        EXPECT_EQ(Exchange(port(), Pinb("estate.shops", "")), Rec("PINR", E(3, 16))) << "after " << k.name;
    }
}

TEST_F(VtsServerTest, CatalogueAndMetadata) {
    // Field 17 is a pattern over pinboard names: "%" matches all 23, and the answer is an ARAY of
    // nested DMPB records, address.demographic first.
    const std::string pinboards = Exchange(port(), Rec("DMET", T(17, "%")));
    const auto dmpb = SubRecords(pinboards);
    EXPECT_EQ(pinboards.substr(0, 4), "ARAY");
    ASSERT_EQ(dmpb.size(), 23u);
    EXPECT_EQ(dmpb[0], Rec("DMPB", T(3, "address.demographic") +
                                       T(4, "Demographic text for the town an address names (P2 the address)") +
                                       E(41, 1) + T(20, "SS") + T(11, "Key") + T(12, "Address") + E(21, 0) + E(22, 0) +
                                       E(23, 0) + E(24, 0) + E(25, 0) + E(26, 0)));
    // A pattern narrows the list; a client's pattern is only ever a bound value.
    EXPECT_EQ(SubRecords(Exchange(port(), Rec("DMET", T(17, "shop.name%")))).size(), 2u);
    // The injection-shaped pattern matches no name, so the answer is an empty ARAY, not an error.
    EXPECT_EQ(Exchange(port(), Rec("DMET", T(17, "x' OR 1=1 --"))), Rec("ARAY", ""));

    // A table description carries one nested DMEF per column: field 162 the column's name, 163 a
    // second label (absent for the third column) and 10 a field id.
    const std::string dept_fields = Nested(Rec("DMEF", T(162, "number") + T(163, "id") + E(10, 100))) +
                                    Nested(Rec("DMEF", T(162, "description") + T(163, "name") + E(10, 101))) +
                                    Nested(Rec("DMEF", T(162, "code") + E(10, 102)));
    struct Case {
        std::string name, answer;
    } cases[] = {
        {"departments", Rec("DMET", T(71, "Departments") + TW(1010, "shopvane.elink.departments") + dept_fields)},
        {"SHOPVANE.ELINK.DEPARTMENTS",
         Rec("DMET", T(71, "Departments") + TW(1010, "shopvane.elink.departments") + dept_fields)},
        {"nothing", Rec("QERR", "")},
    };
    // Field 102 names a table, matched without regard to case and under either its short name or
    // its full name; an unknown name gives QERR.
    for (const auto& k : cases) EXPECT_EQ(Exchange(port(), Rec("DMET", T(102, k.name))), k.answer) << k.name;
    const std::string staff = Exchange(port(), Rec("DMET", T(102, "staff")));
    const std::string staff_head = T(71, "Staff List") + TW(1010, "All Staff");
    // The staff answer begins with fields 71 and 1010 right after its 8-byte header, followed by
    // six nested field records.
    EXPECT_EQ(staff.substr(8, staff_head.size()), staff_head);
    EXPECT_EQ(SubRecords(staff).size(), 6u);
    // A DMET with neither a pattern nor a table name is answered QERR.
    EXPECT_EQ(Exchange(port(), Rec("DMET", E(1, 1))), Rec("QERR", ""));
}

TEST_F(VtsServerTest, BucketsWithConditions) {
    // Builds a BUCK record naming the bucket in field 3, with one field 9 per condition, and
    // returns the answer's nested rows.
    auto buck = [&](const std::string& name, std::vector<std::string> conditions) {
        std::string fields = T(3, name);
        for (const auto& c : conditions) fields += T(9, c);
        return SubRecords(Exchange(port(), Rec("BUCK", fields)));
    };
    struct Case {
        std::string bucket;
        std::vector<std::string> conditions;
        size_t rows;
        std::string first;  // the first row, byte for byte
    } cases[] = {
        {"shopvane.elink.departments", {}, 8, Rec("DATS", E(100, 1) + T(101, "Grocery") + T(102, "GRO"))},
        {"shopvane.elink.departments", {"f102,0,dai"}, 1, Rec("DATS", E(100, 3) + T(101, "Dairy") + T(102, "DAI"))},
        {"shopvane.elink.departments", {"f100,88,6"}, 2, Rec("DATS", E(100, 7) + T(101, "Household") + T(102, "HOM"))},
        {"shopvane.elink.departments", {"f100,88,1", "f100,0,2"}, 1, ""},
        {"shopvane.elink.departments", {"f,88,3"}, 8, ""},    // names no field: ignored
        {"shopvane.elink.departments", {"f999,0,1"}, 0, ""},  // a field the rows lack matches nothing
        {"shopvane.elink.locations", {}, 5, Rec("DATS", E(100, 1) + T(101, "Shop Floor") + T(102, "FLR"))},
        {"shopvane.elink.writeoffcodes", {}, 6, Rec("DATS", E(100, 1) + T(101, "Damaged in store") + T(102, "DMG"))},
        {"shopvane.elink.products",
         {"f100,0,3"},
         1,
         Rec("DATS",
             E(100, 3) + T(101, "Manuka Honey 250g") + T(102, "100103") + Real(103, 24.90) + T(104, "Grocery"))},
        {"All Staff", {}, 23, ""},
        {"Periodic Table", {}, 118, ""},
        {"periodic table",
         {"f102,0,Fe"},
         1,
         Rec("DATS", E(100, 26) + T(101, "Iron") + T(102, "Fe") + Real(103, 55.845) + E(104, 8) + E(105, 4))},
        {"Periodic Table",
         {"f100,0,43"},
         1,
         Rec("DATS", E(100, 43) + T(101, "Technetium") + T(102, "Tc") + E(104, 7) + E(105, 5))},
    };
    // A condition reads "f<field id>,<number>,<value>". With 0 it keeps rows whose field equals
    // the value, ignoring case ("dai" finds DAI); two conditions both apply, so the pair on field
    // 100 leaves one row; one without a field number is ignored and one naming a field no row has
    // leaves none.
    for (const auto& k : cases) {
        // A row without a value for some field leaves that field out, as the Technetium row lacks
        // field 103.
        const auto rows = buck(k.bucket, k.conditions);
        // Only the first condition goes into the failure message; with the bucket name it tells
        // the cases apart.
        EXPECT_EQ(rows.size(), k.rows) << k.bucket << " " << (k.conditions.empty() ? "" : k.conditions[0]);
        // Cases with an empty expected row check the count only.
        if (!k.first.empty() && !rows.empty()) {
            EXPECT_EQ(rows[0], k.first) << k.bucket;
        }
    }
    // An unknown bucket is QERR, not an empty ARAY.
    EXPECT_EQ(Exchange(port(), Rec("BUCK", T(3, "no.such.bucket"))), Rec("QERR", ""));
}

TEST_F(VtsServerTest, Chips) {
    // DMRL lists the chips as nested DMRD records; a DMRD naming a chip in field 110 returns its
    // details, each holding nested VALU records for its outputs, and an unknown name gives an
    // empty ARAY.
    const auto list = SubRecords(Exchange(port(), Rec("DMRL", "")));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], Rec("DMRD", T(110, "shop.info") + T(111, "Facts about a shop (input 1: shop id or code)") +
                                       T(112, "Brantwell Retail") + T(113, "Brantwell sample estate")));
    const auto details = SubRecords(Exchange(port(), Rec("DMRD", T(110, "TOWN.STATS"))));
    ASSERT_EQ(details.size(), 1u);
    const auto values = SubRecords(details[0]);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2], Rec("VALU", T(120, "income") + T(121, "Median income in dollars") + E(123, 0)));
    EXPECT_EQ(Exchange(port(), Rec("DMRD", T(110, "nothing"))), Rec("ARAY", ""));

    // Answers that may be cached end with this nested DARC record.
    const std::string cache_ok = Nested(Rec("DARC", E(110, 1)));
    // A chip query: chip name, output name, a row index in field 112 and the inputs in fields 150,
    // 151 and onwards.
    auto chpq = [](const std::string& chip, const std::string& output, int index, std::vector<std::string> inputs) {
        std::string f = T(110, chip) + T(111, output) + E(112, index);
        for (size_t i = 0; i < inputs.size(); ++i) f += T(int(150 + i), inputs[i]);
        return Rec("CHPQ", f);
    };
    struct Case {
        std::string request, answer;
    } cases[] = {
        {chpq("shop.info", "town", 0, {"5.000000"}), Rec("CHPR", Nested(Rec("DATS", T(1, "Tauranga"))) + cache_ok)},
        {chpq("Shop.Info", "staff", 1, {"akl"}), Rec("CHPR", Nested(Rec("DATS", T(1, "Ella Martin"))) + cache_ok)},
        {chpq("shop.info", "area", 0, {"AKL", "from server x:1"}),
         Rec("CHPR", Nested(Rec("DATS", E(1, 1450))) + cache_ok)},
        {chpq("shop.info", "", 0, {"3"}), Rec("CHPR", Nested(Rec("DATS", T(1, "Brantwell Takapuna"))) + cache_ok)},
        {chpq("shop.info", "staff", 9, {"3"}), Rec("CHPR", Nested(Rec("DATS", "A\x01"s)) + cache_ok)},  // no such row
        {chpq("town.stats", "median_age", 0, {"Napier"}), Rec("CHPR", Nested(Rec("DATS", Real(1, 42.3))) + cache_ok)},
        {chpq("shop.day", "units", 0, {"1", "2024-01-01"}), ""},  // not cacheable: checked below
        {chpq("shop.info", "colour", 0, {"3"}), Rec("CHPR", "")},
        {chpq("no.chip", "x", 0, {}), Rec("QERR", "")},
    };
    // An input may be a number written as a real or a code in any case, and unused extra inputs do
    // not change the answer; an empty output name still gives the shop's name, an index past the
    // rows an empty 'A' value, an unknown output an empty CHPR and an unknown chip QERR.
    for (const auto& k : cases) {
        const std::string got = Exchange(port(), k.request);
        if (!k.answer.empty()) {
            EXPECT_EQ(got, k.answer);
        } else {
            // The shop.day answer varies, so it is checked for a single nested DATS of length 0x0E
            // = 8 + 6, one integer field with id 1, and no DARC after it.
            const auto subs = SubRecords(got);
            ASSERT_EQ(subs.size(), 1u);
            EXPECT_EQ(subs[0].substr(0, 10), "DATS\x0E\x00\x00\x00"s + "E\x01"s);
        }
    }
}

TEST_F(VtsServerTest, NamedQueriesBindTheirValue) {
    auto query = [&](const std::string& kind, const std::string& value) {
        // Field 1 names a stored query and field 2 is its one value; each result row comes back as
        // a nested QROW.
        return Exchange(port(), Rec("QURY", T(1, kind) + T(2, value)));
    };
    EXPECT_EQ(query("geo.iatacode", "chc"),
              Rec("ARAY", Nested(Rec("QROW", E(1, 64) + E(2, 11) + T(3, "Christchurch Airport")))));
    EXPECT_EQ(query("LoadBucketDetail", "all staff"),
              Rec("ARAY", Nested(Rec("QROW", T(1, "Everyone on the staff of the estate, with their shop")))));
    // The quote-laden value is compared as plain text and matches nothing: an empty ARAY.
    EXPECT_EQ(query("geo.iatacode", "x' OR '1'='1"), Rec("ARAY", ""));
    // Query text in field 1 that is not a known name is refused with QERR.
    EXPECT_EQ(query("select country,city,name from vt.geo.iatacodes where code = 'CHC'", ""), Rec("QERR", ""));
}

TEST_F(VtsServerTest, FilesPagesAndKit) {
    struct Case {
        std::string target;
        int status;
        std::string body_start;
    } cases[] = {
        {"/vts/data/vt.geo.towns.skycond.g1.txt", 200, "1001,1\n1002,2\n1003,1\n"},
        {"/vts/data/vt.geo.towns.curtemp.g2.txt", 200, "2001,20\n2002,16\n2003,12\n2004,11\n2005,10\n"},
        {"/vts/data/vt.geo.towns.curtemp.g9.txt", 404, ""},
        {"/vts/data/vt.geo.towns.txt", 200, "1001,1,-35.7251,174.3237,Whangarei\n1002,1,-36.8485,174.7633,Auckland\n"},
        {"/vts/data/vt.geo.towns.skycond.g1.txt.bak", 404, ""},
        {"/vts/data/../vts-sample.sqlite", 404, ""},
        {"/maps/nz.mapdef", 200, "mapdef\nname=New Zealand\nurl=/maps/nz.png\nsize=650,675\nscale=100,56\npoint=0,0,"},
        {"/maps/nz.png", 200, "\x89PNG\r\n\x1A\n"},
        {"/maps/towns.eov", 200, "; Towns"},
        {"/excel/maps.htm", 200, "<!DOCTYPE html>"},
        {"/excel/overlay.htm", 200, "<!DOCTYPE html>"},
        {"/kits/latest/BrantwellVeltrana.xll", 200, "MZ"},
    };
    // Each body is compared only up to the length of its expected start; for the 404 cases that
    // start is empty, so only the status counts.
    for (const auto& k : cases) {
        const std::string r = HttpGet(port(), k.target);
        EXPECT_EQ(StatusOf(r), k.status) << k.target;
        EXPECT_EQ(Body(r).substr(0, k.body_start.size()), k.body_start) << k.target;
    }
    // The pages link to the map and overlay files served above.
    EXPECT_NE(Body(HttpGet(port(), "/excel/maps.htm")).find("href=\"/maps/nz.mapdef\""), std::string::npos);
    const std::string overlays = Body(HttpGet(port(), "/excel/overlay.htm"));
    EXPECT_NE(overlays.find("href=\"/maps/shops.eov\""), std::string::npos);
    EXPECT_NE(overlays.find("href=\"/maps/towns.eov\""), std::string::npos);
    // Without --kit-size the kit is 1200001 bytes; the option test asks for 1200000, so the two
    // sizes are told apart.
    EXPECT_EQ(Body(HttpGet(port(), "/kits/latest/BrantwellVeltrana.xll")).size(), 1200001u);
}

// A UDP exchange with the server: one datagram out, the first datagram back (empty after `ms` without one).
std::string Datagram(uint16_t port, const std::string& out, int ms = 2000) {
    // A fresh unbound socket: sendto gives it an ephemeral port, and the server's reply to that
    // port is the only thing this socket hears.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::string in;
    pollfd p{fd, POLLIN, 0};
    // A single wait of `ms`; no reply or an empty one gives an empty string, and send errors are
    // not checked.
    if (poll(&p, 1, ms) > 0) {
        char buf[65536];
        const ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got > 0) in.assign(buf, size_t(got));
    }
    close(fd);
    return in;
}

TEST_F(VtsServerTest, Discovery) {
    // Both UDP sockets of the shared server must be up, though both were asked for on port 0.
    ASSERT_NE(server_->discovery_port(), 0);
    ASSERT_NE(server_->grid_port(), 0);
    // The IDRP fields both sockets share: a name, the address with the TCP port, field 11, a
    // server kind and the TCP port again as an integer; substr(8) drops the header so each
    // expected reply can add its own fields 22 and 23.
    const std::string idrp = Rec("IDRP", T(6, "Veltrana Server") + T(7, "127.0.0.1:" + std::to_string(port())) +
                                             T(11, "1") + T(20, "vts-server") + E(21, port()));
    const std::string on_discovery = Datagram(server_->discovery_port(), "KEXOIDQY");
    // Replies begin with "KEXO" as requests do; the discovery socket answers 3 in field 22 and the
    // grid socket 2.
    EXPECT_EQ(on_discovery, "KEXO" + Rec("IDRP", idrp.substr(8) + E(22, 3) + E(23, 3)));
    EXPECT_EQ(Datagram(server_->grid_port(), "KEXOIDQY"), "KEXO" + Rec("IDRP", idrp.substr(8) + E(22, 2) + E(23, 3)));

    // A grid request: fields 1 and 2 are copied unchanged into the QRPL reply, and field 3 carries
    // a whole request record as text, its answer coming back the same way.
    const std::string qryr = Rec("QRYR", E(1, 7) + E(2, 0x0100007F) + T(3, Pinb("estate.shops", "")));
    EXPECT_EQ(Datagram(server_->grid_port(), "KEXO" + qryr),
              "KEXO" + Rec("QRPL", E(1, 7) + E(2, 0x0100007F) + T(3, Rec("PINR", E(3, 16)))));
    // Not answered: a record whose length runs past the datagram, a request without its record, a reply.
    const std::string cut = "KEXO" + qryr.substr(0, qryr.size() - 1);
    EXPECT_EQ(Datagram(server_->grid_port(), cut, 300), "");
    EXPECT_EQ(Datagram(server_->grid_port(), "KEXO" + Rec("QRYR", E(1, 7) + E(2, 1)), 300), "");
    EXPECT_EQ(Datagram(server_->grid_port(), "KEXOPIND", 300), "");
}

// A socket that hears the group on the loopback interface only, on the port it was given (0: a free one).
class GroupListener {
public:
    // SO_REUSEADDR lets the server bind the same port afterwards; IP_RECVTTL makes each datagram
    // arrive with its TTL as a control message, which Next reads.
    explicit GroupListener(uint16_t port = 0) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1, off = 0;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);  // not the groups other sockets joined
        setsockopt(fd_, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        // Binding to the group address rather than to any address keeps unicast datagrams sent to
        // this port away from the listener.
        inet_pton(AF_INET, "239.192.6.99", &a.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "bind";
        socklen_t len = sizeof a;
        // getsockname reports the port the kernel chose when 0 was given.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ip_mreq join{};
        join.imr_multiaddr = a.sin_addr;
        // Joining on the loopback interface only, so announcements sent out on other interfaces
        // are not heard.
        join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) ADD_FAILURE() << "join on lo";
    }
    ~GroupListener() { close(fd_); }
    uint16_t port() const { return port_; }
    // The next datagram within `ms` (empty when none came) and the hop limit it arrived with.
    std::string Next(int& ttl, int ms = 2000) {
        ttl = -1;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return {};
        char buf[65536];
        // Room for the control messages; alignas gives the buffer the alignment CMSG_FIRSTHDR
        // expects.
        alignas(cmsghdr) char control[256];
        iovec iov{buf, sizeof buf};
        msghdr m{};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(fd_, &m, 0);
        if (got < 0) return {};
        // Walks every control message; the TTL arrives at level IPPROTO_IP with type IP_TTL, and
        // ttl stays -1 when none came.
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
        }
        return std::string(buf, size_t(got));
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

TEST(ServerOptions, DiscoveryInterfaces) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::vector<std::string> interfaces;
    } cases[] = {
        {{}, true, {}},
        {{"--discovery-interface", "127.0.0.1"}, true, {"127.0.0.1"}},
        {{"--discovery-interface", "10.1.2.3", "--discovery-interface", "127.0.0.1", "--discovery-interface",
          "10.1.2.3"},
         true,
         {"10.1.2.3", "127.0.0.1"}},
        {{"--discovery-interface"}, false, {}},
        {{"--discovery-interface", ""}, false, {}},
        {{"--discovery-interface", "10.1.2.256"}, false, {}},
        {{"--discovery-interface", "10.1.2"}, false, {}},
        {{"--discovery-interface", "010.1.2.3"}, false, {}},
        {{"--discovery-interface", "localhost"}, false, {}},
        {{"--discovery-interface", "::1"}, false, {}},
        {{"--discovery-interface", "0.0.0.0"}, false, {}},
        {{"--discovery-interface", "239.192.6.99"}, false, {}},
        {{"--discovery-interface", "255.255.255.255"}, false, {}},
    };
    // Each case adds its arguments after a --data the parser needs; a repeated interface is kept
    // once, in the order first given, and the refused values include a missing or empty one, a bad
    // octet, three parts, a leading zero, a host name, IPv6, the any-address, a group address and
    // broadcast.
    for (const auto& k : cases) {
        std::vector<std::string> args = {"--data", "/tmp/unused"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        std::string error;
        const auto o = ParseServerOptions(args, error);
        // The last argument labels a failure: the value for most cases, the option itself when no
        // value follows it.
        const std::string label = k.args.empty() ? "(none)" : k.args.back();
        ASSERT_EQ(o.has_value(), k.ok) << label << ": " << error;
        if (o) {
            EXPECT_EQ(o->discovery_interfaces, k.interfaces) << label;
        } else {
            // A refusal must come with an error message.
            EXPECT_FALSE(error.empty()) << label;
        }
    }
}

TEST(VtsServerAlone, RefusesADiscoveryInterfaceOfAnotherMachine) {
    std::string error;  // 203.0.113.77: an address kept for documentation, no machine's own
    auto options = ParseServerOptions({"--data", "/tmp/unused", "--discovery-interface", "203.0.113.77"}, error);
    ASSERT_TRUE(options) << error;
    // Parsing accepts the address; Create refuses it and names it in the error. *options is copied
    // into Create, so the same options are used again below.
    EXPECT_FALSE(VtsServer::Create(*options, error));
    EXPECT_NE(error.find("203.0.113.77"), std::string::npos) << error;
    options->discovery = false;  // without discovery the option does not matter
    options->port = 0;
    const auto dir = TempDir();
    options->data_dir = dir.string();
    // The same options, with discovery off and a data directory of their own, now succeed.
    EXPECT_TRUE(VtsServer::Create(*options, error)) << error;
    std::filesystem::remove_all(dir);
}

// The start-up announcement reaches the group on the loopback interface (a listener that joined there only, and
// takes no group another socket joined, hears it) with hop limit 1, or 5 once interfaces are named; a probe sent to
// the group through the loopback interface is answered.
TEST(VtsServerAlone, DiscoveryStaysOnTheLoopbackInterface) {
    struct Case {
        std::vector<std::string> extra;
        int ttl;
    } cases[] = {
        {{}, 1},
        {{"--discovery-interface", "127.0.0.1"}, 5},
    };
    for (const auto& k : cases) {
        // A listener per case, on a free port the server is then told to use for discovery.
        GroupListener listener;
        const auto dir = TempDir();
        std::vector<std::string> args = {"--data", dir.string(), "--port", "0", "--grid-port", "0"};
        args.insert(args.end(), k.extra.begin(), k.extra.end());
        std::string error;
        auto options = ParseServerOptions(args, error);
        ASSERT_TRUE(options) << error;
        options->discovery_port = listener.port();  // shared with the listener through SO_REUSEADDR
        auto server = VtsServer::Create(std::move(*options), error);
        ASSERT_TRUE(server) << error;
        // After Start the listener expects an IDRP announcement on that port.
        server->Start();
        ASSERT_EQ(server->discovery_port(), listener.port());

        int ttl = 0;
        const std::string hello = listener.Next(ttl);
        EXPECT_EQ(hello.substr(0, 8), "KEXOIDRP") << k.ttl;
        EXPECT_EQ(ttl, k.ttl);

        // A client's probe to the group through the loopback interface: answered to the client (and to the group).
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        in_addr lo{};
        lo.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        // The probe leaves through the loopback interface with TTL 1, where the listener joined.
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &one, sizeof one);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(listener.port());
        inet_pton(AF_INET, "239.192.6.99", &to.sin_addr);
        sendto(fd, "KEXOIDQY", 8, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        std::string answer;
        pollfd p{fd, POLLIN, 0};
        // The answer is read on the probe's own socket: the server replies to the sender with the
        // same bytes as its announcement.
        if (poll(&p, 1, 2000) > 0) {
            char buf[9000];
            const ssize_t got = recv(fd, buf, sizeof buf, 0);
            if (got > 0) answer.assign(buf, size_t(got));
        }
        close(fd);
        EXPECT_EQ(answer, hello);
        // The server is destroyed before its data directory is removed.
        server.reset();
        std::filesystem::remove_all(dir);
    }
}

TEST(VtsServerAlone, SilentProbe) {
    const auto dir = TempDir();
    auto server = StartServer({"--data", dir.string(), "--fault", "silent-probe"});
    ASSERT_TRUE(server);
    Client c(server->port());
    c.Send("KEX?");
    // With the silent-probe fault the probe gets no answer within 400 ms, and the connection stays
    // open.
    EXPECT_EQ(c.Read(4, 400), "");
    EXPECT_FALSE(c.closed);
    server.reset();
    std::filesystem::remove_all(dir);
}

TEST(VtsServerAlone, KitSizeFileFaultsAndNoDiscovery) {
    const auto dir = TempDir();
    // A --fault-pinboard name may also be a data file's path, which then answers with the fault's
    // status; a sibling file answers as usual.
    auto server = StartServer({"--data", dir.string(), "--kit-size", "1200000", "--no-discovery", "--fault-pinboard",
                               "/vts/data/vt.geo.towns.skycond.g1.txt:http500"});
    ASSERT_TRUE(server);
    EXPECT_EQ(Body(HttpGet(server->port(), "/kits/latest/BrantwellVeltrana.xll")).size(), 1200000u);
    EXPECT_EQ(StatusOf(HttpGet(server->port(), "/vts/data/vt.geo.towns.skycond.g1.txt")), 500);
    EXPECT_EQ(StatusOf(HttpGet(server->port(), "/vts/data/vt.geo.towns.skycond.g2.txt")), 200);
    // --no-discovery leaves both UDP ports at 0.
    EXPECT_EQ(server->discovery_port(), 0);
    EXPECT_EQ(server->grid_port(), 0);
    server.reset();
    std::filesystem::remove_all(dir);
}

TEST(VtsServerAlone, UsersGateNativeAndHttp) {
    const auto dir = TempDir();
    // A users file: lines starting with '#' and name:password lines.
    std::ofstream(dir / "users.txt") << "# test users\nana:secret\n";
    auto server = StartServer({"--data", dir.string(), "--users", (dir / "users.txt").string()});
    ASSERT_TRUE(server);
    const uint16_t port = server->port();
    // The refusal a native client gets without accepted credentials: a KXER with 6 in field 1.
    const std::string refused = Rec("KXER", E(1, 6) + E(2, 0) + E(3, 0));
    struct Case {
        std::string login;
        bool accepted;
    } cases[] = {
        {"", false},                                         // no login at all
        {Rec("LGIN", T(1, "") + E(7, 1) + E(8, 2)), false},  // a login without credentials
        {Rec("LGIN", T(1, "") + E(7, 1) + E(8, 2) + T(2, "ana") + T(3, "wrong")), false},
        {Rec("LGIN", T(1, "") + E(7, 1) + E(8, 2) + T(2, "ana") + T(3, "secret")), true},
    };
    for (const auto& k : cases) {
        Client c(port);
        // The opening, the login if any and the pinboard request go in one write, and the one
        // record read back is either the answer or the refusal.
        c.Send("KEXO" + k.login + Pinb("estate.shops", ""));
        EXPECT_EQ(c.ReadRecord(), k.accepted ? Rec("PINR", E(3, 16)) : refused) << k.login.size();
    }
    EXPECT_EQ(StatusOf(HttpGet(port, "/KEXO/PINB?19=estate.shops&20=")), 401);
    // Credentials the list does not accept are refused as absent ones are; this header has no
    // space after the colon, and the next, whose credentials the list accepts, is read the same
    // way.
    EXPECT_EQ(StatusOf(HttpGet(port, "/KEXO/PINB?19=estate.shops&20=", "Authorization:Basic YW5hOndyb25n\r\n")), 401);
    const std::string ok = HttpGet(port, "/KEXO/PINB?19=estate.shops&20=", "Authorization:Basic YW5hOnNlY3JldA==\r\n");
    EXPECT_EQ(StatusOf(ok), 200);
    EXPECT_NE(Body(ok).find("<f3_E>16</f3_E>"), std::string::npos);
    // Table fetches and plain files need credentials too.
    EXPECT_EQ(StatusOf(HttpGet(port, "/kexo/b/pinb?19=dept.units&60=1&20=p2=DAI")), 401);
    EXPECT_EQ(StatusOf(HttpGet(port, "/echo.bin")), 401);
    for (const std::string auth : {"", "Authorization: Basic YW5hOnNlY3JldA==\r\n"}) {
        Client c(port);
        const std::string body = Rec("DMET", T(102, "shops"));
        c.Send("POST /KEXO/b/DMET HTTP/1.1\r\nConnection: close\r\n" + auth +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        const std::string r = c.ReadAll();
        EXPECT_EQ(StatusOf(r), auth.empty() ? 401 : 200);
        // The 401 body begins with "Auth", the accepted one with the DMET answer.
        EXPECT_EQ(Body(r).substr(0, 4), auth.empty() ? "Auth" : "DMET");
    }
    EXPECT_EQ(StatusOf(HttpGet(port, "/brantwell-vts.txt")), 200);  // the catalogue is public
    // Grid requests carry no login: refused like a native connection without one.
    EXPECT_EQ(Datagram(server->grid_port(), "KEXO" + Rec("QRYR", E(1, 9) + E(2, 1) + T(3, Pinb("estate.shops", "")))),
              "KEXO" + Rec("QRPL", E(1, 9) + E(2, 1) + T(3, refused)));
    server.reset();
    std::filesystem::remove_all(dir);
}

TEST(ServerOptions, IdleTimeOutAndNewFaults) {
    std::string error;
    auto o = ParseServerOptions({"--data", "d"}, error);
    ASSERT_TRUE(o);
    // Sixty seconds unless --idle-timeout is given.
    EXPECT_EQ(o->idle_timeout, std::chrono::seconds(60));
    // The time-out takes fractions of a second; --fault without a pinboard applies to any name, so
    // For("x") sees trickle and delay, and For matches pinboard names without regard to case.
    o = ParseServerOptions({"--data", "d", "--idle-timeout", "0.25", "--fault", "trickle=40", "--fault", "delay=5",
                            "--fault-pinboard", "a.b:redirect"},
                           error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->idle_timeout, std::chrono::milliseconds(250));
    EXPECT_EQ(o->faults.For("x").trickle_ms, 40);
    EXPECT_EQ(o->faults.For("x").delay_ms, 5);
    EXPECT_EQ(o->faults.For("A.B").kind, FaultKind::kRedirect);
    // A zero or non-numeric time-out, a trickle without a number and a negative trickle are all
    // refused.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--idle-timeout", "0"},
                                                {"--idle-timeout", "x"},
                                                {"--fault", "trickle="},
                                                {"--fault", "trickle=-1"}}) {
        std::vector<std::string> args = {"--data", "d"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_FALSE(ParseServerOptions(args, error)) << bad[0] << " " << bad[1];
    }
}

// Connections that send nothing, stop in the middle of a request or send it too slowly are closed after the idle
// time-out; one that is answered and then stays quiet likewise.
TEST(VtsServerAlone, IdleAndStalledConnectionsAreClosed) {
    const auto dir = TempDir();
    // A 0.3-second idle time-out, and a 32 MiB kit, far more than socket buffers take, for the
    // last case.
    auto server =
        StartServer({"--data", dir.string(), "--no-discovery", "--idle-timeout", "0.3", "--kit-size", "33554432"});
    ASSERT_TRUE(server);
    const uint16_t port = server->port();
    struct Case {
        std::string name, bytes;
    } cases[] = {
        {"nothing", ""},
        {"half an opening", "KE"},
        {"half a native header", "KEXOPINB"},
        {"half a native record", "KEXO" + Pinb("estate.shops", "").substr(0, 12)},
        {"half an HTTP head", "GET /echo.bin HTTP/1.1\r\nHost:"},
        {"half an HTTP body", "POST /KEXO/b/PINB HTTP/1.1\r\nContent-Length: 50\r\n\r\nPINB"},
    };
    // All six connections are opened before any is read; the whole set must be closed within ten
    // seconds, far below six full ten-second reads.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Client>> clients;
    for (const auto& k : cases) {
        clients.push_back(std::make_unique<Client>(port));
        if (!k.bytes.empty()) clients.back()->Send(k.bytes);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        // Nothing at all may come back before the close, not even an error status for the half
        // HTTP head or body.
        EXPECT_EQ(clients[i]->ReadAll(10000), "") << cases[i].name;
        EXPECT_TRUE(clients[i]->closed) << cases[i].name;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // A request sent one byte at a time, each within the time-out but the whole far beyond it.
    {
        Client c(port);
        // 43 bytes sent 100 ms apart take about 4.3 s: no single gap reaches 0.3 s, so the close
        // shows that the time-out bounds the whole request, not each pause.
        const std::string head = "GET /echo.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (char ch : head) {
            // Stops sending once the server has closed.
            if (send(c.fd(), &ch, 1, MSG_NOSIGNAL) != 1) break;
            usleep(100 * 1000);
        }
        c.ReadAll(3000);
        EXPECT_TRUE(c.closed);
    }
    // Answered, then quiet: closed too (native and HTTP keep-alive).
    {
        Client native(port), web(port);
        native.Send("KEXO" + Pinb("estate.shops", ""));
        EXPECT_EQ(native.ReadRecord(), Rec("PINR", E(3, 16)));
        web.Send("GET /echo.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(StatusOf(web.Read(4096, 1000)), 200);
        // Both connections have had their answers; these reads wait for the idle close.
        native.ReadAll(10000);
        web.ReadAll(10000);
        EXPECT_TRUE(native.closed);
        EXPECT_TRUE(web.closed);
    }
    // A client that asks for a large file and does not read it: the write cannot finish in time and the
    // connection is closed; what arrives is less than the whole file.
    {
        Client c(port);
        c.Send("GET /kits/latest/BrantwellVeltrana.xll HTTP/1.1\r\nHost: x\r\n\r\n");
        // 1.5 s without reading lets the socket buffers fill, so the server's write stalls past
        // its time-out.
        usleep(1500 * 1000);
        EXPECT_LT(c.ReadAll(10000).size(), size_t(33554432));
        EXPECT_TRUE(c.closed);
    }
    // Afterwards the server still answers a new connection.
    EXPECT_EQ(StatusOf(HttpGet(port, "/echo.bin")), 200);
    server.reset();
    std::filesystem::remove_all(dir);
}

// "trickle=MS": every answer one byte at a time, and other connections are answered meanwhile, even with one
// worker thread.
TEST(VtsServerAlone, TrickleFault) {
    const auto dir = TempDir();
    // One worker thread: the second connection is answered while the first answer trickles only if
    // the trickle does not hold the thread.
    auto server = StartServer({"--data", dir.string(), "--no-discovery", "--threads", "1", "--fault-pinboard",
                               "estate.shops:trickle=150", "--fault-pinboard", "shop.name:trickle=5"});
    ASSERT_TRUE(server);
    const uint16_t port = server->port();
    const auto start = std::chrono::steady_clock::now();
    Client slow(port);
    slow.Send("KEXO" + Pinb("estate.shops", ""));
    const std::string answer = Rec("PINR", E(3, 16));
    // Waits for the first byte only.
    std::string got = slow.Read(1);
    EXPECT_EQ(got, "P");
    // Another connection is answered while the trickled answer is still on its way.
    EXPECT_EQ(Exchange(port, Pinb("no.such.pinboard", "")), Rec("QERR", ""));
    // A zero wait takes only what has already arrived; at 150 ms per byte the answer is still
    // incomplete.
    got += slow.Read(answer.size() - got.size(), 0);
    EXPECT_LT(got.size(), answer.size());
    got += slow.Read(answer.size() - got.size(), 10000);
    EXPECT_EQ(got, answer);
    // The answer is 14 bytes, so 13 gaps of 150 ms lie between its first and last byte: at least
    // 1950 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(13 * 150));

    // HTTP: the whole response, head included, byte by byte.
    const auto http_start = std::chrono::steady_clock::now();
    const std::string r = HttpGet(port, "/KEXO/PINB?19=shop.name&20=p1=3");
    EXPECT_EQ(StatusOf(r), 200);
    EXPECT_NE(Body(r).find("<f3_s>Brantwell Takapuna</f3_s>"), std::string::npos);
    // Likewise over HTTP: size - 1 gaps of 5 ms, counting the head as well as the body.
    EXPECT_GE(std::chrono::steady_clock::now() - http_start, std::chrono::milliseconds((r.size() - 1) * 5));
    server.reset();
    std::filesystem::remove_all(dir);
}

// A whole-server redirect: every HTTP answer is a 302 to this server's "/elsewhere"; native answers and the probe
// are untouched.
TEST(VtsServerAlone, RedirectEveryHttpAnswer) {
    const auto dir = TempDir();
    auto server = StartServer({"--data", dir.string(), "--no-discovery", "--fault", "redirect"});
    ASSERT_TRUE(server);
    const uint16_t port = server->port();
    // Even /elsewhere, the redirect's own target, answers 302.
    for (const std::string target : {"/echo.bin", "/brantwell-vts.txt", "/nowhere", "/elsewhere"}) {
        const std::string r = HttpGet(port, target);
        EXPECT_EQ(StatusOf(r), 302) << target;
        EXPECT_NE(r.find("Location: http://127.0.0.1:" + std::to_string(port) + "/elsewhere\r\n"), std::string::npos);
        EXPECT_EQ(Body(r), "");
    }
    // The probe and native requests on the same port answer as usual.
    Client c(port);
    c.Send("KEX?");
    EXPECT_EQ(c.Read(4), "KEXC");
    EXPECT_EQ(Exchange(port, Pinb("estate.shops", "")), Rec("PINR", E(3, 16)));
    server.reset();
    std::filesystem::remove_all(dir);
}

// Stopping while clients connect and send: the listening socket is closed on the accept loop's strand; nothing
// hangs, and under ThreadSanitizer nothing races.
TEST(VtsServerAlone, StopsWhileClientsConnect) {
    const auto dir = TempDir();
    // Three rounds against the same data directory, each with a fresh server.
    for (int round = 0; round < 3; ++round) {
        auto server = StartServer({"--data", dir.string(), "--no-discovery"});
        ASSERT_TRUE(server);
        const uint16_t port = server->port();
        std::atomic<bool> stop{false};
        // Connects, sends one request and closes at once, over and over, without reading; after
        // the server stops, connects fail and only the send is skipped.
        std::thread clients([&] {
            const std::string request = "KEXO" + Pinb("estate.shops", "");
            while (!stop) {
                const int fd = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(port);
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                close(fd);
            }
        });
        // 100 ms of this traffic, then the server is destroyed while connections are still
        // arriving.
        usleep(100 * 1000);
        server.reset();
        // The flag is set only after the server is gone, so clients keep connecting through the
        // whole shutdown.
        stop = true;
        clients.join();
    }
    std::filesystem::remove_all(dir);
}

#ifdef VTS_SERVER_BINARY
TEST(VtsServerProcess, PrintsItsPortAndServes) {
    const auto dir = TempDir();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The child writes its standard output into the pipe and becomes the server binary; _exit(127)
    // ends it if execl fails, without running the test framework's exit handlers.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(VTS_SERVER_BINARY, "vts-server", "--data", dir.c_str(), "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its copy of the write end, so the read below sees end of file if the child
    // dies before printing a line.
    close(out[1]);
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    const std::string prefix = "listening on 127.0.0.1:";
    // The first line must begin with the prefix, and the port follows it.
    const bool announced = line.substr(0, prefix.size()) == prefix;
    const int port = announced ? std::atoi(line.c_str() + prefix.size()) : 0;
    std::string answer;
    if (port > 0) {
        Client c{uint16_t(port)};
        c.Send("KEX?");
        answer = c.Read(4);
    }
    kill(pid, SIGTERM);  // stop the child before any assertion can leave it running
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(announced) << line;
    EXPECT_EQ(answer, "KEXC");
    // SIGTERM must end the server with exit status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(out[0]);
    std::filesystem::remove_all(dir);
}

// CPU time (user + system) the process has used so far, from /proc/PID/stat.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself hold spaces or ')', so fields are
    // counted from the last ')'.
    const auto paren = stat.rfind(')');
    if (paren == std::string::npos) return -1;
    // Skipping ") " leaves the state, which is field 3; fields 14 and 15 are user and system time
    // in clock ticks.
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // Dividing by the clock ticks per second gives seconds; -1 when the stat file could not be
    // read.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// With every descriptor the process may have in use, the accept loop waits instead of retrying at once (which
// spun a core per waiting connection); once descriptors are free again, the waiting clients are served.
// Sanitizer runtimes need descriptors of their own: UndefinedBehaviorSanitizer checks that memory is readable
// through a pipe, so with every descriptor in use it takes a valid object for a broken one and stops the server.
#if defined(__SANITIZE_ADDRESS__)
#define VTS_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// __SANITIZE_ADDRESS__ covers GCC's address sanitizer; __has_feature is how Clang reports its
// sanitizers.
#define VTS_SANITIZED_BUILD 1
#endif
#endif

TEST(VtsServerProcess, AcceptBacksOffWithoutDescriptors) {
#ifdef VTS_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizer runtime needs descriptors the test takes away";
#endif
    const auto dir = TempDir();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        // 40 descriptors in all: the limit is set in the child before execl, and the server keeps
        // it.
        const rlimit few{40, 40};
        setrlimit(RLIMIT_NOFILE, &few);
        execl(VTS_SERVER_BINARY, "vts-server", "--data", dir.c_str(), "--port", "0", "--no-discovery",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    const std::string prefix = "listening on 127.0.0.1:";
    const int port = line.substr(0, prefix.size()) == prefix ? std::atoi(line.c_str() + prefix.size()) : 0;
    double busy = -1;
    std::string late_answer;
    if (port > 0) {
        std::vector<std::unique_ptr<Client>> idle;
        // 60 connections, more than 40 descriptors allow.
        for (int i = 0; i < 60; ++i) idle.push_back(std::make_unique<Client>(uint16_t(port)));
        usleep(300 * 1000);  // the server takes what it can, then runs out of descriptors
        const double before = CpuSeconds(pid);
        usleep(1000 * 1000);
        // CPU time used over one second while connections still wait to be accepted.
        busy = CpuSeconds(pid) - before;
        idle.resize(10);  // frees descriptors on the server's side as it sees the closes
        Client late{uint16_t(port)};
        late.Send("KEX?");
        // A new client must then be served within ten seconds.
        late_answer = late.Read(4, 10000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    // Asserted only after the child has been killed and reaped, so a failure never leaves it
    // running.
    ASSERT_GT(port, 0) << line;
    // A spinning loop uses about a second of CPU per second here; waiting uses next to none.
    EXPECT_LT(busy, 0.3);
    // A busy time below zero would come from a failed reading and must not pass as a quiet loop.
    EXPECT_GE(busy, 0.0);
    EXPECT_EQ(late_answer, "KEXC");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace refserver
