// Fuzz target: any bytes as one datagram heard by a discovery listener, read the way the listener reads it.
//
// The first four bytes, when present, are the listener's address (network order); the rest is the datagram.
//
// Checks beyond "no crash": a datagram classified as an announcement is read as one and its texts stay within
// 255 bytes; a reply is only taken by the listener whose address it carries, and its answer lies inside the
// datagram; a record reported lies inside the datagram and its stated length agrees with its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/kexo_field.h"
#include "net/transport/grid_datagrams.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Inside(net::ByteRange part, net::ByteRange whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t listener = 0;
    if (size >= 4) {
        std::memcpy(&listener, data, 4);
        data += 4;
        size -= 4;
    }
    const net::ByteRange datagram(data, size > net::kGridMaxDatagram ? net::kGridMaxDatagram : size);

    const net::GridDatagramKind kind = net::ClassifyGridDatagram(datagram);
    const net::ByteRange record = net::GridDatagramRecord(datagram);
    Check(Inside(record, datagram));
    if (!record.empty()) Check(record.size() >= 8 && net::LoadU32(record.data() + 4) == record.size());

    const auto announcement = net::ReadGridAnnouncement(datagram);
    Check(announcement.has_value() == (kind == net::GridDatagramKind::Announcement));
    if (announcement) {
        for (const std::string* text : {&announcement->name, &announcement->text2, &announcement->instance,
                                        &announcement->text4})
            Check(text->size() <= net::kMaxNodeText);
    }

    const auto reply = net::ReadGridReply(datagram, listener);
    if (reply) {
        Check(kind == net::GridDatagramKind::Reply);
        Check(Inside(reply->answer, record));
        // Another listener (any other address) does not take it.
        Check(!net::ReadGridReply(datagram, ~listener));
    }
    return 0;
}
