/*
 * Parses and builds the local-network discovery datagrams, working only on byte ranges and never
 * on sockets. Every reader first passes the datagram through CompleteRecord, which checks the
 * magic and cuts the record to its stated length, so later field reads stay inside that bound.
 * Classification also checks the two 8-byte probes by exact size. Readers return std::nullopt for
 * anything malformed, and the builders put the magic in front of a record composed with
 * KexoLibClient.
 */
#include "net/transport/grid_datagrams.h"

#include <cstdio>
#include <cstring>

#include "net/kexo_client.h"
#include "net/kexo_field.h"

namespace net {
namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'E', 'X', 'O'};
constexpr std::size_t kProbeSize = 8;

bool HasMagic(ByteRange datagram) {
    // The minimum is the 8-byte probe length, not just the 4 magic bytes, so a bare "KEXO" is
    // rejected.
    return datagram.size() >= kProbeSize && std::memcmp(datagram.data(), kMagic, sizeof kMagic) == 0;
}

bool IsProbe(ByteRange datagram, const char (&tail)[5]) {
    // The size must match exactly: "KEXOIDQYZ" (9 bytes) is no probe, and it then fails as a
    // record because only 5 bytes follow the magic.
    return datagram.size() == kProbeSize && std::memcmp(datagram.data() + 4, tail, 4) == 0;
}

// The record after the magic when it is complete: its stated length between 8 and the bytes there.
ByteRange CompleteRecord(ByteRange datagram) {
    if (!HasMagic(datagram)) return {};
    const ByteRange rest = datagram.subspan(sizeof kMagic);
    if (rest.size() < kRecordHeaderSize) return {};
    // The stated length is in record bytes 4..7, after the type, and it counts the header: a
    // record with 6 bytes of fields states 14.
    const std::uint32_t stated = LoadU32(rest.data() + 4);
    if (stated < kRecordHeaderSize || stated > rest.size()) return {};
    // Bytes past the stated length are dropped, so trailing bytes after a complete record do not
    // change how it is read.
    return rest.first(stated);
}

std::string BoundedText(const KexoLibClient& record, std::uint32_t id) {
    std::string text;
    if (!record.GetText(id, 0, text, true)) return {};
    const std::size_t nul = text.find('\0');
    // The cut at the first NUL comes before the length cut: "ab\0cd" becomes "ab", and a 300-byte
    // text then becomes 255 bytes.
    if (nul != std::string::npos) text.resize(nul);
    if (text.size() > kMaxNodeText) text.resize(kMaxNodeText);
    return text;
}

}  // namespace

GridDatagramKind ClassifyGridDatagram(ByteRange datagram) {
    if (!HasMagic(datagram)) return GridDatagramKind::Ignored;
    if (IsProbe(datagram, "IDQY")) return GridDatagramKind::Probe;
    if (IsProbe(datagram, "PIND")) return GridDatagramKind::Ping;
    // A record that is too short, or whose stated length does not fit, gives an empty range here;
    // the tests show such datagrams end as Ignored.
    const ByteRange record = CompleteRecord(datagram);
    const std::string_view type = RecordType(record);
    if (type == "IDRP") return GridDatagramKind::Announcement;
    if (type == "QRYR") return GridDatagramKind::Request;
    if (type == "QRPL") return GridDatagramKind::Reply;
    if (type == "RIND") return GridDatagramKind::Indication;
    return GridDatagramKind::Ignored;
}

ByteRange GridDatagramRecord(ByteRange datagram) { return CompleteRecord(datagram); }

std::optional<GridAnnouncement> ReadGridAnnouncement(ByteRange datagram) {
    const ByteRange bytes = CompleteRecord(datagram);
    if (RecordType(bytes) != "IDRP") return std::nullopt;
    KexoLibClient record;
    record.AttachTxBuffer(bytes.data(), bytes.size(), false);  // borrowed: read only, within this call
    GridAnnouncement a;
    a.name = BoundedText(record, 6);
    a.text2 = BoundedText(record, 7);
    a.instance = BoundedText(record, 11);
    a.text4 = BoundedText(record, 20);
    // Field 21 is not read. The test shows a missing field 23 reading as 0.
    record.GetInt(22, 0, a.mode);
    record.GetInt(23, 0, a.value2);
    return a;
}

std::optional<GridReply> ReadGridReply(ByteRange datagram, std::uint32_t listenerAddress) {
    const ByteRange bytes = CompleteRecord(datagram);
    if (RecordType(bytes) != "QRPL") return std::nullopt;
    std::uint8_t ours[4];
    std::memcpy(ours, &listenerAddress, sizeof ours);
    GridReply reply;
    bool haveNumber = false, addressMatched = false;
    FieldWalker walker(RecordFields(bytes));
    KexoField f;
    while (walker.Next(f)) {
        switch (f.id) {
            case 1:
                if (f.type != 'E' || f.length != 4) return std::nullopt;
                reply.requestNumber = LoadI32(f.data);
                haveNumber = true;
                break;
            case 2:
                // The bytes are compared raw, in network order, so the result does not depend on
                // host byte order. A field 2 for another address drops the datagram at once, even
                // if field 3 follows.
                if (f.length != 4 || std::memcmp(f.data, ours, 4) != 0) return std::nullopt;  // another interface
                addressMatched = true;
                break;
            case 3:
                // Field 3 ends the walk and is taken only when fields 1 and 2 came before it, so
                // an answer placed ahead of the address drops the datagram.
                if (!addressMatched || !haveNumber) return std::nullopt;
                if (f.type != 's' && f.type != 'r') return std::nullopt;
                // The answer is a view of the datagram's bytes and is valid only while the caller
                // keeps those bytes.
                reply.answer = f.bytes();
                return reply;
            default:
                break;
        }
    }
    // Reached when the walk ends before field 3, which includes a field whose stated length runs
    // past the record.
    return std::nullopt;
}

std::vector<std::uint8_t> BuildGridRequest(std::int32_t requestNumber, std::uint32_t interfaceAddress,
                                           ByteRange request) {
    KexoLibClient record;
    // With short strings off, field 3 is written as a long text ("s", 32-bit length), which is
    // what the test expects.
    record.SetShortStrings(false);
    record.BeginRecord("QRYR");
    record.AddInt(1, requestNumber);
    record.AddFixed(2, 'E', &interfaceAddress, sizeof interfaceAddress);  // the address's bytes as they are
    record.AddString(3, reinterpret_cast<const char*>(request.data()), static_cast<long>(request.size()));
    return BuildGridDatagram(record.TxRecord());
}

std::vector<std::uint8_t> BuildGridDatagram(ByteRange record) {
    std::vector<std::uint8_t> out(sizeof kMagic + record.size());
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    // memcpy with a null pointer is undefined even for zero bytes, and an empty record may have a
    // null data pointer, so it is skipped.
    if (!record.empty()) std::memcpy(out.data() + sizeof kMagic, record.data(), record.size());
    return out;
}

std::int32_t NextGridRequestNumber(std::int32_t last) {
    // -1 goes straight to 1; any other value is incremented as unsigned, so INT32_MAX is followed
    // by INT32_MIN.
    if (last == -1) return 1;
    // Unsigned arithmetic: after the largest positive number come the negative ones.
    const std::uint32_t next = static_cast<std::uint32_t>(last) + 1u;
    return next == 0 ? 1 : static_cast<std::int32_t>(next);
}

std::string Ipv4Text(std::uint32_t addressNetOrder) {
    unsigned char b[4];
    // Copying the bytes in memory order gives the octets in network order on any host.
    std::memcpy(b, &addressNetOrder, sizeof b);
    char text[20];
    std::snprintf(text, sizeof text, "%ld.%ld.%ld.%ld", static_cast<long>(b[0]), static_cast<long>(b[1]),
                  static_cast<long>(b[2]), static_cast<long>(b[3]));
    return text;
}

std::uint32_t GridGroupAddress() {
    const unsigned char b[4] = {239, 192, 6, 99};
    std::uint32_t a = 0;
    // The octets are copied in memory order, so the value is in network order on any host.
    std::memcpy(&a, b, sizeof a);
    return a;
}

}  // namespace net
