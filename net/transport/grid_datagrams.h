// The datagrams of local-network discovery, read and built without sockets.
//
// Every datagram starts with the four bytes "KEXO". Two are 8-byte probes; the others carry one record
// (net/kexo_field.h) after the magic:
//
//   "KEXOIDQY"            client: asks the servers on the group to announce themselves
//   "KEXOPIND"            client: sent to the group after an announcement from a server not heard before
//   "KEXO" + "IDRP"       server: announcement; fields 6 (name), 7, 11 (instance), 20 as texts, 21, 22 (mode),
//                         23 as integers
//   "KEXO" + "QRYR"       client: request; field 1 the request number ("E"), field 2 the sending interface's
//                         IPv4 address ("E": its four bytes in network order), field 3 the request record
//   "KEXO" + "QRPL"       server: reply; fields 1 and 2 as in the request, field 3 the answer record
//   "KEXO" + "RIND"       server: an indication, handed to the grid's handler
//
// Every byte of a datagram is untrusted: a record whose stated length runs past the datagram is ignored,
// texts are cut to kMaxNodeText bytes, and nothing is read outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/byte_range.h"

namespace net {

inline constexpr std::size_t kGridMaxDatagram = 8192;      // the most a listener reads at once
inline constexpr std::size_t kGridMaxRequestBytes = 8000;  // the most a request record may hold
inline constexpr std::size_t kMaxNodeText = 255;           // a node's texts are cut to this length

enum class GridDatagramKind {
    Ignored,       // too short, another magic, damaged, or a type this side does not read
    Probe,         // "KEXOIDQY"
    Ping,          // "KEXOPIND"
    Announcement,  // "IDRP"
    Request,       // "QRYR"
    Reply,         // "QRPL"
    Indication,    // "RIND"
};

// What a server says about itself.
struct GridAnnouncement {
    std::string name;      // field 6
    std::string text2;     // field 7
    std::string instance;  // field 11
    std::string text4;     // field 20
    std::int32_t mode = 0;    // field 22
    std::int32_t value2 = 0;  // field 23
    friend bool operator==(const GridAnnouncement&, const GridAnnouncement&) = default;
};

// A reply meant for a listener: the request number and the answer record's bytes (inside the datagram).
struct GridReply {
    std::int32_t requestNumber = 0;
    ByteRange answer;
};

// The kind of a datagram. A record type is only reported when the record is complete: its stated
// length lies between 8 and the bytes after the magic.
GridDatagramKind ClassifyGridDatagram(ByteRange datagram);

// The record after the magic ("" when there is none), bounded by its stated length.
ByteRange GridDatagramRecord(ByteRange datagram);

// Reads an announcement datagram; nullopt when it is not a complete "IDRP".
std::optional<GridAnnouncement> ReadGridAnnouncement(ByteRange datagram);

// Reads a reply datagram for the listener on listenerAddress (network order). Its fields are walked in
// order: field 1 gives the request number; field 2 must be four bytes equal to the listener's address, or
// the datagram is dropped; field 3, read only after field 2 matched, is the answer. nullopt when the
// datagram is not a complete "QRPL", names another interface, or lacks any of the three.
std::optional<GridReply> ReadGridReply(ByteRange datagram, std::uint32_t listenerAddress);

// "KEXO" + "QRYR" with the request number, the sending interface's address (network order) and the request
// record.
std::vector<std::uint8_t> BuildGridRequest(std::int32_t requestNumber, std::uint32_t interfaceAddress,
                                           ByteRange request);

// "KEXO" followed by the record bytes, as sent to every node.
std::vector<std::uint8_t> BuildGridDatagram(ByteRange record);

// The number that follows `last` among request numbers: 1, 2, ... up through the negative numbers to -1,
// then 1 again; 0 (a free slot) is never used.
std::int32_t NextGridRequestNumber(std::int32_t last);

// "%ld.%ld.%ld.%ld" of an address in network order.
std::string Ipv4Text(std::uint32_t addressNetOrder);

// 239.192.6.99, the discovery group, in network order.
std::uint32_t GridGroupAddress();

}  // namespace net
