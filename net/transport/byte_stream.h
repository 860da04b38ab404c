// A source of bytes that arrive over time: a host's socket in the add-in, bytes in memory in tests and
// fuzz targets. The reply framing (reply_framing.h) reads through this, so it never needs a socket to be
// exercised. Every read waits at most until a deadline: there is no way to ask for an endless wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace net {

using StreamClock = std::chrono::steady_clock;
using StreamDeadline = StreamClock::time_point;

enum class StreamStatus {
    Ok,        // bytes were read
    TimedOut,  // nothing came before the deadline
    Closed,    // the other side has closed: no more bytes will come
    Error,     // the wait or the read failed
};

struct StreamRead {
    StreamStatus status = StreamStatus::Ok;
    std::size_t count = 0;  // bytes read; at least 1 when status is Ok and bytes were asked for
};

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Waits until bytes can be read or the deadline has passed, then reads at most out.size() bytes into
    // out. Never writes past out; an empty out reads nothing and is Ok.
    virtual StreamRead ReadSome(std::span<std::uint8_t> out, StreamDeadline deadline) = 0;

    // The operating-system error of the last failed read, 0 when there is none to tell.
    virtual int LastError() const { return 0; }
};

// Reads exactly out.size() bytes, all of them before the one deadline: a sender that trickles its bytes
// cannot stretch the read past it. The first status other than Ok ends the read.
StreamStatus ReadExact(ByteStream& stream, std::span<std::uint8_t> out, StreamDeadline deadline);

// Reads and drops `count` bytes, in blocks, before the deadline.
StreamStatus Skip(ByteStream& stream, std::size_t count, StreamDeadline deadline);

// Bytes held in memory, for tests and fuzz targets. The bytes are not copied: they must outlive the
// stream. A read returns at most maxChunk bytes, so tests can split headers and bodies across reads.
// When the bytes are used up the stream either reports Closed or behaves as a peer that stays silent
// (every read then reports TimedOut, without waiting).
class MemoryStream final : public ByteStream {
public:
    enum class AtEnd { Close, StaySilent };

    explicit MemoryStream(std::span<const std::uint8_t> bytes, AtEnd atEnd = AtEnd::Close,
                          std::size_t maxChunk = std::numeric_limits<std::size_t>::max());

    StreamRead ReadSome(std::span<std::uint8_t> out, StreamDeadline deadline) override;

    std::size_t consumed() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    AtEnd atEnd_;
    std::size_t maxChunk_;
};

}  // namespace net
