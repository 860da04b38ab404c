/*
 * Tests the datagram layer against records built by hand with the Rec, T, S and E helpers. The
 * cases cover the probes, damaged lengths, trailing bytes, bounded texts, the order and address
 * rules for replies, the exact bytes of a built request, and the wrap of request numbers.
 * Addresses are built from octets in memory order, so every expected value holds on any host byte
 * order.
 */
#include "net/transport/grid_datagrams.h"
#include "net/transport/grid_records_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace net {
namespace {

using namespace net::testing;

// Builds an address in network order from its four octets by copying them in memory order.
std::uint32_t Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    const unsigned char bytes[4] = {a, b, c, d};
    std::uint32_t out = 0;
    std::memcpy(&out, bytes, 4);
    return out;
}
// An address as the four bytes field 2 carries: network order, read as a little-endian number.
std::int32_t AsField(std::uint32_t addressNetOrder) { return std::int32_t(LoadU32(reinterpret_cast<const std::uint8_t*>(&addressNetOrder))); }

// kLoopback and kOther are different interfaces; the reply tests tell them apart by field 2.
const std::uint32_t kLoopback = Address(127, 0, 0, 1);
const std::uint32_t kOther = Address(10, 254, 1, 1);
// A complete announcement record without the magic. Its stated length is 8 plus the fields, so it
// is prefixed with "KEXO" or cut to build the cases.
const std::string kIdrp = Rec("IDRP", T(6, "Veltrana Server") + T(7, "127.0.0.1:8080") + T(11, "1") +
                                          T(20, "vts-server") + E(21, 8080) + E(22, 2) + E(23, 3));

TEST(GridDatagrams, Classify) {
    // The answer nests a whole "PINR" record inside field 3. Classification only needs the outer
    // "QRPL" type.
    const std::string qrpl = Rec("QRPL", E(1, 7) + E(2, AsField(kLoopback)) + T(3, Rec("PINR", E(3, 16))));
    struct Case {
        std::string datagram;
        GridDatagramKind kind;
    } cases[] = {
        {"", GridDatagramKind::Ignored},
        {"KEXO", GridDatagramKind::Ignored},
        {"KEXOIDQ", GridDatagramKind::Ignored},  // shorter than 8
        {"KEXOIDQY", GridDatagramKind::Probe},
        {"KEXOPIND", GridDatagramKind::Ping},
        {"kexoIDQY", GridDatagramKind::Ignored},
        {"KEXAIDQY", GridDatagramKind::Ignored},
        {"KEXOIDQYZ", GridDatagramKind::Ignored},  // a probe is exactly 8 bytes; no record follows
        {"KEXO" + kIdrp, GridDatagramKind::Announcement},
        {"KEXO" + kIdrp + "trailing", GridDatagramKind::Announcement},
        {"KEXO" + kIdrp.substr(0, kIdrp.size() - 1), GridDatagramKind::Ignored},  // length larger than the datagram
        {"KEXO" + "IDRP"s + Le32(7), GridDatagramKind::Ignored},                 // length below a header
        {"KEXO" + "IDRP"s + Le32(0xFFFFFFFF) + T(6, "x"), GridDatagramKind::Ignored},
        {"KEXO" + Rec("QRYR", E(1, 1)), GridDatagramKind::Request},
        {"KEXO" + qrpl, GridDatagramKind::Reply},
        {"KEXO" + Rec("RIND", ""), GridDatagramKind::Indication},
        {"KEXO" + Rec("PINR", E(3, 1)), GridDatagramKind::Ignored},
        {"IDRP" + kIdrp, GridDatagramKind::Ignored},
    };
    // The datagram size is streamed on failure so that the failing case can be identified.
    for (const auto& c : cases) EXPECT_EQ(ClassifyGridDatagram(B(c.datagram)), c.kind) << c.datagram.size();
}

TEST(GridDatagrams, AnnouncementFieldsAreReadAndBounded) {
    const auto a = ReadGridAnnouncement(B("KEXO" + kIdrp));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "Veltrana Server");
    EXPECT_EQ(a->text2, "127.0.0.1:8080");
    EXPECT_EQ(a->instance, "1");
    EXPECT_EQ(a->text4, "vts-server");
    EXPECT_EQ(a->mode, 2);
    EXPECT_EQ(a->value2, 3);

    // Over-long texts are cut to 255 characters; texts stop at a NUL; missing fields stay empty.
    const std::string longName(300, 'n');
    // Field 7 holds an embedded NUL, and fields 11, 20 and 23 are absent, so this one record shows
    // the length cut, the NUL cut and the empty defaults.
    const auto cut = ReadGridAnnouncement(B("KEXO" + Rec("IDRP", S(6, longName) + S(7, "ab\0cd"s) + E(22, 3))));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->name, std::string(255, 'n'));
    EXPECT_EQ(cut->text2, "ab");
    EXPECT_EQ(cut->instance, "");
    EXPECT_EQ(cut->mode, 3);
    EXPECT_EQ(cut->value2, 0);

    // A field whose length runs past the record ends the walk: the fields before it still count.
    const auto damaged = ReadGridAnnouncement(B("KEXO" + Rec("IDRP", T(6, "first") + "s\x07"s + Le32(5000) + "xx")));
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->name, "first");
    EXPECT_EQ(damaged->text2, "");

    // Dropping 3 bytes leaves the stated length larger than the bytes there, so the whole record
    // is rejected, not only its last field.
    EXPECT_FALSE(ReadGridAnnouncement(B("KEXO" + kIdrp.substr(0, kIdrp.size() - 3))));  // length past the datagram
    // The type must be "IDRP" even when the record is otherwise complete.
    EXPECT_FALSE(ReadGridAnnouncement(B("KEXO" + Rec("QRPL", T(6, "x")))));
    // A probe has no record after the magic.
    EXPECT_FALSE(ReadGridAnnouncement(B("KEXOIDQY")));
}

TEST(GridDatagrams, RepliesAreForThisListenerOnly) {
    const std::string answer = Rec("PINR", E(3, 16));
    const std::int32_t ours = AsField(kLoopback);
    struct Case {
        const char* what;
        std::string datagram;
        // read tells whether the reply is expected to be accepted; when it is, the number and
        // answer are also checked.
        bool read;
    } cases[] = {
        {"complete", "KEXO" + Rec("QRPL", E(1, 7) + E(2, ours) + T(3, answer)), true},
        {"answer as a long text", "KEXO" + Rec("QRPL", E(1, 7) + E(2, ours) + S(3, answer)), true},
        {"another interface", "KEXO" + Rec("QRPL", E(1, 7) + E(2, AsField(kOther)) + T(3, answer)), false},
        {"address of 1 byte", "KEXO" + Rec("QRPL", E(1, 7) + "B\x02\x7F"s + T(3, answer)), false},
        {"answer before the address", "KEXO" + Rec("QRPL", E(1, 7) + T(3, answer) + E(2, ours)), false},
        {"no request number", "KEXO" + Rec("QRPL", E(2, ours) + T(3, answer)), false},
        {"no answer", "KEXO" + Rec("QRPL", E(1, 7) + E(2, ours)), false},
        {"no address", "KEXO" + Rec("QRPL", E(1, 7) + T(3, answer)), false},
        {"answer past the record", "KEXO" + Rec("QRPL", E(1, 7) + E(2, ours) + "s\x03"s + Le32(900) + "PINR"), false},
        {"cut datagram", ("KEXO" + Rec("QRPL", E(1, 7) + E(2, ours) + T(3, answer))).substr(0, 30), false},
        {"a request", "KEXO" + Rec("QRYR", E(1, 7) + E(2, ours) + T(3, answer)), false},
        {"no magic", "XXXX" + Rec("QRPL", E(1, 7) + E(2, ours) + T(3, answer)), false},
    };
    // Every case uses the same listener, kLoopback. Only what the datagram carries decides the
    // result.
    for (const auto& c : cases) {
        // The cut case keeps 30 of 41 bytes: the record states 37 but only 26 follow the magic, so
        // it is incomplete.
        const auto r = ReadGridReply(B(c.datagram), kLoopback);
        ASSERT_EQ(r.has_value(), c.read) << c.what;
        if (r) {
            EXPECT_EQ(r->requestNumber, 7) << c.what;
            // The answer must be the whole nested record, byte for byte, whichever text form
            // carried it.
            EXPECT_EQ(std::string(AsText(r->answer)), answer) << c.what;
        }
    }
    // The same reply read by the listener of the other interface is not its own.
    EXPECT_FALSE(ReadGridReply(B("KEXO" + Rec("QRPL", E(1, 7) + E(2, ours) + T(3, answer))), kOther));
}

TEST(GridDatagrams, RequestCarriesNumberInterfaceAndRecord) {
    const std::string request = Rec("PINB", T(19, "estate.shops"));
    // A negative number checks that field 1 carries the signed value unchanged.
    const auto bytes = BuildGridRequest(-5, kLoopback, B(request));
    // Field 2 holds the address's bytes in network order: 127.0.0.1 reads as 0x0100007F.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "KEXO" + Rec("QRYR", E(1, -5) + E(2, 0x0100007F) + S(3, request)));
    // The built datagram must pass the same completeness check a listener applies.
    EXPECT_EQ(ClassifyGridDatagram(ByteRange(bytes)), GridDatagramKind::Request);

    const auto all = BuildGridDatagram(B(request));
    // BuildGridDatagram adds only the magic and copies the record unchanged.
    EXPECT_EQ(std::string(all.begin(), all.end()), "KEXO" + request);
}

TEST(GridDatagrams, RequestNumbersSkipZero) {
    // Each pair is (last, expected next): 0 and -1 both lead to 1, and INT32_MAX wraps to
    // INT32_MIN, so 0 is never produced.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 1}, {1, 2}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MIN + 1}, {-2, -1}, {-1, 1},
    };
    for (const auto& [last, next] : cases) EXPECT_EQ(NextGridRequestNumber(last), next) << last;
}

TEST(GridDatagrams, AddressText) {
    EXPECT_EQ(Ipv4Text(Address(10, 254, 1, 2)), "10.254.1.2");
    EXPECT_EQ(Ipv4Text(Address(255, 0, 0, 255)), "255.0.0.255");
    // The group address must print as its dotted text, which checks that its octets are stored in
    // network order.
    EXPECT_EQ(Ipv4Text(GridGroupAddress()), "239.192.6.99");
}

}  // namespace
}  // namespace net
