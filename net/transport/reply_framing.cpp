/*
 * Reads one reply off a byte stream, record by record. ReadReply reads each 8-byte header, checks
 * its length against both the per-record cap and the running total, and skips progress and column
 * bodies. An answer body goes to ReadBody, which grows the record in 64 KiB steps. Every header,
 * skip and body read gets the caller's one deadline, and ReplyWait turns a receive time-out into
 * that deadline's span.
 */
#include "net/transport/reply_framing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "net/byte_range.h"

namespace net {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kBodyChunk = 65536;

// The record already holds the 8 header bytes, so reading starts at offset 8 and length counts the
// header. A 200000-byte record takes reads of 65536, 65536, 65536 and 3384 bytes. On failure the
// record keeps its last size; ReadReply clears it.
StreamStatus ReadBody(ByteStream& stream, std::uint32_t length, StreamDeadline deadline,
                      std::vector<std::uint8_t>& record) {
    // Grow with the data actually received, never by the length the header claims.
    StreamStatus status = StreamStatus::Ok;
    std::size_t have = kHeaderSize;
    while (status == StreamStatus::Ok && have < length) {
        const std::size_t chunk = std::min<std::size_t>(length - have, kBodyChunk);
        record.resize(have + chunk);
        status = ReadExact(stream, std::span<std::uint8_t>(record.data() + have, chunk), deadline);
        have += chunk;
    }
    return status;
}

}  // namespace

std::chrono::milliseconds ReplyWait(int receiveTimeoutSeconds) {
    if (receiveTimeoutSeconds < 0) return kLongestReplyWait;
    return std::chrono::seconds(receiveTimeoutSeconds);
}

ReplyEnd ReadReply(ByteStream& stream, StreamDeadline deadline, HostReply& reply) {
    reply.kind = HostReply::Kind::None;
    reply.record.clear();
    reply.endOfData = false;
    reply.notKexo = false;
    std::size_t received = 0;
    for (;;) {
        std::array<std::uint8_t, kHeaderSize> header{};
        StreamStatus status = ReadExact(stream, header, deadline);
        if (status == StreamStatus::TimedOut) return ReplyEnd::HeaderTimedOut;
        if (status != StreamStatus::Ok) return ReplyEnd::HeaderFailed;
        // This is checked before the length because a text reply such as "4042 ..." has no length
        // field. Only its first 8 bytes are taken from the stream.
        if (header[0] >= '0' && header[0] <= '9') {
            reply.notKexo = true;
            return ReplyEnd::NotKexo;
        }
        const std::uint32_t length = LoadU32(header.data() + 4);
        // The sum covers every record read, skipped ones included, so an endless run of progress
        // records still stops at the cap. A length below 8 returns on the next line before the sum
        // matters.
        received += length;
        if (length < kHeaderSize) return ReplyEnd::BadLength;
        if (length > KexoLibHost::kMaxReplyBytes || received > KexoLibHost::kMaxReplyBytes) return ReplyEnd::TooLarge;

        auto type = [&](const char* t) { return std::memcmp(header.data(), t, 4) == 0; };
        if (type("ROWA") || type("COLD")) {
            // Not part of the answer. The whole body is skipped so that the next header is read from the
            // right place.
            status = Skip(stream, length - kHeaderSize, deadline);
            if (status == StreamStatus::Ok) continue;
        } else {
            reply.record.assign(header.begin(), header.end());
            status = ReadBody(stream, length, deadline, reply.record);
        }
        if (status != StreamStatus::Ok) {
            reply.record.clear();
            return status == StreamStatus::TimedOut ? ReplyEnd::BodyTimedOut : ReplyEnd::BodyFailed;
        }

        // A bare QEOF leaves kind at None and drops the header copied into record, so the caller
        // sees end of data without an answer.
        if (type("QEOF")) {
            reply.endOfData = true;
            if (length > kHeaderSize) {
                reply.kind = HostReply::Kind::EndOfData;
            } else {
                reply.record.clear();
            }
        } else if (type("KXER")) {
            reply.kind = HostReply::Kind::Error;  // fields 1, 2 and 3 give the error numbers
        } else if (type("ARAY")) {
            reply.kind = HostReply::Kind::Array;
        } else {
            reply.kind = HostReply::Kind::Record;
        }
        return ReplyEnd::Answer;
    }
}

}  // namespace net
