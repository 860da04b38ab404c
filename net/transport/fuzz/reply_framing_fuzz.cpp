// Fuzz target: any bytes as what a server sends back on a native connection, read by the reply framing
// and loaded into a client the way an exchange does.
//
// The first byte chooses how the bytes arrive: bit 0 set, the server then stays silent (reads time out)
// instead of closing; bits 1..7, when not 0, the most bytes one read returns. The rest is the stream.
// Replies are read one after another until the stream is used up or a reply ends in an error.
//
// Checks beyond "no crash": an answer record is exactly the bytes the server sent for it and its length
// field agrees with its size; nothing but an answer leaves a record behind; the kind follows the type.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/reply_framing.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool TypeIs(const std::vector<std::uint8_t>& record, const char* type) {
    return record.size() >= 4 && std::memcmp(record.data(), type, 4) == 0;
}

// What an exchange does with the answer.
void Load(const net::HostReply& reply) {
    net::KexoLibClient client;
    const net::ByteRange record(reply.record);
    switch (reply.kind) {
        case net::HostReply::Kind::Record: client.SetReply(record); break;
        case net::HostReply::Kind::Array: client.LoadArrayReply(record); break;
        case net::HostReply::Kind::EndOfData: client.LoadEndOfDataReply(record); break;
        case net::HostReply::Kind::Error: {
            net::KexoLibErrorBlock error;
            error.FromErrorReply(record.subspan(8, std::min<std::size_t>(record.size() - 8, 5120)));
            break;
        }
        case net::HostReply::Kind::None: break;
    }
    net::KexoLibClient nested;
    (void)client.FindNested("", 0, nested, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto atEnd = (data[0] & 1) != 0 ? net::MemoryStream::AtEnd::StaySilent : net::MemoryStream::AtEnd::Close;
    const std::size_t chunk = data[0] >> 1;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    net::MemoryStream stream(bytes, atEnd, chunk == 0 ? bytes.size() + 1 : chunk);

    for (;;) {
        const std::size_t before = stream.consumed();
        net::HostReply reply;
        const net::ReplyEnd end = net::ReadReply(stream, net::StreamClock::now() + std::chrono::milliseconds(1000), reply);
        Check(stream.consumed() >= before && stream.consumed() <= bytes.size());
        Check(reply.notKexo == (end == net::ReplyEnd::NotKexo));
        if (end != net::ReplyEnd::Answer) {
            Check(reply.record.empty() && reply.kind == net::HostReply::Kind::None);
            return 0;
        }
        Check(reply.record.size() <= net::KexoLibHost::kMaxReplyBytes);
        if (reply.kind == net::HostReply::Kind::None) {
            Check(reply.endOfData && reply.record.empty());
        } else {
            const std::vector<std::uint8_t>& r = reply.record;
            Check(r.size() >= 8 && net::LoadU32(r.data() + 4) == r.size());
            Check(std::equal(r.begin(), r.end(), bytes.begin() + static_cast<std::ptrdiff_t>(stream.consumed() - r.size())));
            Check(reply.endOfData == TypeIs(r, "QEOF"));
            Check((reply.kind == net::HostReply::Kind::Array) == TypeIs(r, "ARAY"));
            Check((reply.kind == net::HostReply::Kind::Error) == TypeIs(r, "KXER"));
            Check(!TypeIs(r, "ROWA") && !TypeIs(r, "COLD"));
            Load(reply);
        }
        if (stream.remaining() == 0) return 0;
    }
}
