/*
 * Builds exact reads and skips on ByteStream::ReadSome, and implements MemoryStream by copying
 * from its span and advancing a position.
 */
#include "net/transport/byte_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace net {

StreamStatus ReadExact(ByteStream& stream, std::span<std::uint8_t> out, StreamDeadline deadline) {
    std::size_t done = 0;
    while (done < out.size()) {
        const StreamRead r = stream.ReadSome(out.subspan(done), deadline);
        if (r.status != StreamStatus::Ok) return r.status;
        if (r.count == 0 || r.count > out.size() - done) return StreamStatus::Error;  // a stream that breaks its word
        done += r.count;
    }
    return StreamStatus::Ok;
}

StreamStatus Skip(ByteStream& stream, std::size_t count, StreamDeadline deadline) {
    std::array<std::uint8_t, 4096> block;
    while (count > 0) {
        // Drops in blocks of at most 4096: skipping 10000 reads 4096, 4096, then 1808.
        const std::size_t n = std::min(count, block.size());
        const StreamStatus s = ReadExact(stream, std::span<std::uint8_t>(block.data(), n), deadline);
        if (s != StreamStatus::Ok) return s;
        count -= n;
    }
    return StreamStatus::Ok;
}

// A maxChunk of 0 becomes 1 so every read with room still moves forward.
MemoryStream::MemoryStream(std::span<const std::uint8_t> bytes, AtEnd atEnd, std::size_t maxChunk)
    : bytes_(bytes), atEnd_(atEnd), maxChunk_(maxChunk == 0 ? 1 : maxChunk) {}

StreamRead MemoryStream::ReadSome(std::span<std::uint8_t> out, StreamDeadline) {
    if (out.empty()) return {StreamStatus::Ok, 0};
    if (remaining() == 0) {
        // Used-up bytes end at once, as Closed or as TimedOut without waiting for the deadline.
        return {atEnd_ == AtEnd::Close ? StreamStatus::Closed : StreamStatus::TimedOut, 0};
    }
    // Takes the smallest of the room in out, the bytes left and maxChunk.
    const std::size_t n = std::min({out.size(), remaining(), maxChunk_});
    std::memcpy(out.data(), bytes_.data() + position_, n);
    position_ += n;
    return {StreamStatus::Ok, n};
}

}  // namespace net
