/*
 * Drives ReadReply over scripted byte streams. A table of cases replays good, hostile and broken
 * replies through an in-memory stream and checks the result, the reply fields and how many bytes
 * were consumed. Small hand-written streams cover an endless progress run, deadline sharing, and
 * streams that misreport their reads. The record and field builders come from the fake server
 * utilities.
 */
#include "net/transport/reply_framing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/transport/fake_server_test_util.h"

namespace net {
namespace {

using testing::IntField;
using testing::Record;

// Views the string's bytes as the unsigned span that the streams take.
std::span<const std::uint8_t> B(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Text(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A header whose length field says `length`, whatever follows it.
std::string Header(const std::string& type, std::uint32_t length) {
    // Only the first four characters of type are kept, then the length byte by byte, lowest first:
    // length 7 gives the bytes 07 00 00 00.
    std::string h = type.substr(0, 4);
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(length >> (8 * i)));
    return h;
}

// A deadline far enough away for any in-memory read.
StreamDeadline Soon() { return StreamClock::now() + std::chrono::milliseconds(5000); }
// With Close the stream ends its data like a closed peer, and with Silent like a peer that sends
// nothing more. The empty-input cases expect HeaderFailed and HeaderTimedOut for them.
constexpr auto Close = MemoryStream::AtEnd::Close;
constexpr auto Silent = MemoryStream::AtEnd::StaySilent;
// Used as a chunk size, this puts no limit on one read.
constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

// One scripted reply: its bytes, how the stream behaves per read and after its data, and
// everything ReadReply should leave behind.
struct Case {
    const char* name;
    std::string bytes;
    MemoryStream::AtEnd atEnd;
    std::size_t chunk;  // most bytes one read returns
    ReplyEnd end;
    HostReply::Kind kind;
    std::string record;          // the answer record expected ("" for none)
    bool endOfData;
    std::size_t consumed;        // bytes the framing took from the stream
};

TEST(ReplyFramingTest, RepliesOverBytesInMemory) {
    const std::string pinr = Record("PINR", IntField(3, 42));
    const std::string big = Record("PINR", std::string(200000, 'b'));  // longer than one body chunk
    const std::string skipped = Record("ROWA", "xx") + Record("COLD", std::string(9000, 'c')) + Record("ROWA");
    // The length field is one below the 0x12C00000 that the "largest length plus one" case
    // rejects, so this header passes the cap. The read then fails in the body after 100 bytes.
    const std::string truncatedBody = Header("PINR", 0x12BFFFFF) + std::string(100, 'x');
    // Starts with a digit, so ReadReply stops after one 8-byte header with NotKexo.
    const std::string text = "4042 Not here\r\n\r\n";
    // The consumed counts show where reading stopped. 16 for text after progress is the empty ROWA
    // record plus the text's first 8 bytes. 11 for the short skipped body is its header plus the
    // three bytes there. 8 for each rejected length means the bytes behind a bad header are never
    // read.
    std::vector<Case> cases = {
        // Good replies of each kind.
        {"answer record", pinr, Close, kWhole, ReplyEnd::Answer, HostReply::Kind::Record, pinr, false, pinr.size()},
        {"header-only record of another type", Record("DMRD"), Close, kWhole, ReplyEnd::Answer,
         HostReply::Kind::Record, Record("DMRD"), false, 8},
        {"array", Record("ARAY", IntField(2, 0)), Close, kWhole, ReplyEnd::Answer, HostReply::Kind::Array,
         Record("ARAY", IntField(2, 0)), false, 14},
        {"end of data with fields", Record("QEOF", IntField(11, 5)), Close, kWhole, ReplyEnd::Answer,
         HostReply::Kind::EndOfData, Record("QEOF", IntField(11, 5)), true, 14},
        {"bare end of data", Record("QEOF"), Close, kWhole, ReplyEnd::Answer, HostReply::Kind::None, "", true, 8},
        {"error reply", Record("KXER", IntField(1, 2)), Close, kWhole, ReplyEnd::Answer, HostReply::Kind::Error,
         Record("KXER", IntField(1, 2)), false, 14},
        {"progress and column records are skipped", skipped + pinr, Close, kWhole, ReplyEnd::Answer,
         HostReply::Kind::Record, pinr, false, skipped.size() + pinr.size()},
        {"one byte per read", skipped + pinr, Close, 1, ReplyEnd::Answer, HostReply::Kind::Record, pinr, false,
         skipped.size() + pinr.size()},
        {"answer longer than one body chunk", big, Close, 7000, ReplyEnd::Answer, HostReply::Kind::Record, big, false,
         big.size()},
        {"bytes after the answer stay unread", pinr + "junk", Close, kWhole, ReplyEnd::Answer,
         HostReply::Kind::Record, pinr, false, pinr.size()},
        {"unknown and binary types are answers", Header(std::string("\0\xff pr", 4), 8), Close, kWhole,
         ReplyEnd::Answer, HostReply::Kind::Record, Header(std::string("\0\xff pr", 4), 8), false, 8},
        {"text answer", text, Silent, kWhole, ReplyEnd::NotKexo, HostReply::Kind::None, "", false, 8},
        {"text answer after progress", Record("ROWA") + text, Silent, kWhole, ReplyEnd::NotKexo,
         HostReply::Kind::None, "", false, 16},

        // Hostile or broken replies: each ends cleanly.
        {"nothing, then closed", "", Close, kWhole, ReplyEnd::HeaderFailed, HostReply::Kind::None, "", false, 0},
        {"nothing, peer silent", "", Silent, kWhole, ReplyEnd::HeaderTimedOut, HostReply::Kind::None, "", false, 0},
        {"truncated header, closed", "PINR\x10", Close, kWhole, ReplyEnd::HeaderFailed, HostReply::Kind::None, "",
         false, 5},
        {"truncated header, silent", "PINR\x10", Silent, 2, ReplyEnd::HeaderTimedOut, HostReply::Kind::None, "",
         false, 5},
        {"short text answer, closed", "40", Close, kWhole, ReplyEnd::HeaderFailed, HostReply::Kind::None, "", false, 2},
        {"length zero", Header("PINR", 0), Close, kWhole, ReplyEnd::BadLength, HostReply::Kind::None, "", false, 8},
        {"length below a header", Header("ROWA", 7) + pinr, Close, kWhole, ReplyEnd::BadLength,
         HostReply::Kind::None, "", false, 8},
        {"length past the cap", Header("PINR", 0x7fffffff) + pinr, Close, kWhole, ReplyEnd::TooLarge,
         HostReply::Kind::None, "", false, 8},
        {"largest length plus one", Header("COLD", 0x12C00000), Close, kWhole, ReplyEnd::TooLarge,
         HostReply::Kind::None, "", false, 8},
        {"all bits set", Header("\xff\xff\xff\xff", 0xffffffff), Close, kWhole, ReplyEnd::TooLarge,
         HostReply::Kind::None, "", false, 8},
        {"length past the end, closed", truncatedBody, Close, kWhole, ReplyEnd::BodyFailed, HostReply::Kind::None,
         "", false, truncatedBody.size()},
        {"length past the end, silent", truncatedBody, Silent, 33, ReplyEnd::BodyTimedOut, HostReply::Kind::None,
         "", false, truncatedBody.size()},
        {"skipped body past the end", Header("ROWA", 5000) + "abc", Close, kWhole, ReplyEnd::BodyFailed,
         HostReply::Kind::None, "", false, 11},
        {"end of data body past the end", Header("QEOF", 20) + "E", Silent, kWhole, ReplyEnd::BodyTimedOut,
         HostReply::Kind::None, "", false, 9},
        {"error reply body past the end", Header("KXER", 20), Close, kWhole, ReplyEnd::BodyFailed,
         HostReply::Kind::None, "", false, 8},
    };
    // Each case gets its own stream and reply, so no state carries over between cases; notKexo
    // must be set for the NotKexo end and for no other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(B(c.bytes), c.atEnd, c.chunk);
        HostReply reply;
        EXPECT_EQ(ReadReply(stream, Soon(), reply), c.end);
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(Text(reply.record), c.record);
        EXPECT_EQ(reply.endOfData, c.endOfData);
        EXPECT_EQ(reply.notKexo, c.end == ReplyEnd::NotKexo);
        EXPECT_EQ(stream.consumed(), c.consumed);
    }
}

// Yields the same record over and over, without end.
class EndlessStream final : public ByteStream {
public:
    explicit EndlessStream(std::string record) : record_(std::move(record)) {}
    // Serves at most the rest of the record, then wraps to its start. A header or body may be
    // split across reads, but the stream never ends or fails.
    StreamRead ReadSome(std::span<std::uint8_t> out, StreamDeadline) override {
        const std::size_t n = std::min(out.size(), record_.size() - at_);
        std::memcpy(out.data(), record_.data() + at_, n);
        at_ = (at_ + n) % record_.size();
        served += n;
        return {StreamStatus::Ok, n};
    }
    std::uint64_t served = 0;

private:
    std::string record_;
    std::size_t at_ = 0;
};

TEST(ReplyFramingTest, EndlessProgressRecordsStopAtTheReplyCap) {
    // Each ROWA record is 1 MiB of body plus its 8-byte header. ReadReply skips record after
    // record until the running total passes the cap.
    EndlessStream stream(Record("ROWA", std::string(1 << 20, 'r')));
    HostReply reply;
    EXPECT_EQ(ReadReply(stream, Soon(), reply), ReplyEnd::TooLarge);
    EXPECT_TRUE(reply.record.empty());
    // The rows are read up to the cap, and nothing more than one further header is taken.
    EXPECT_GT(stream.served, KexoLibHost::kMaxReplyBytes - (1u << 20));
    EXPECT_LE(stream.served, KexoLibHost::kMaxReplyBytes + 8);
}

// Counts the reads whose deadline differs from the request's one deadline.
class DeadlineCheckingStream final : public ByteStream {
public:
    // Forwards each read to the wrapped stream unchanged, after comparing the deadline it was
    // given with the one fixed at construction.
    DeadlineCheckingStream(ByteStream& inner, StreamDeadline deadline) : inner_(inner), deadline_(deadline) {}
    StreamRead ReadSome(std::span<std::uint8_t> out, StreamDeadline deadline) override {
        if (deadline != deadline_) ++badDeadlines;
        ++reads;
        return inner_.ReadSome(out, deadline);
    }
    int reads = 0;
    int badDeadlines = 0;

private:
    ByteStream& inner_;
    StreamDeadline deadline_;
};

// A reply read in many small pieces (a server that trickles its bytes) gets no fresh wait per piece:
// every read shares the request's one deadline.
TEST(ReplyFramingTest, EveryReadSharesTheRequestDeadline) {
    // A 70000-byte body served in 1000-byte pieces needs at least 70 reads. Every one of them is
    // checked against the single deadline.
    const std::string bytes = Record("ROWA", "x") + Record("PINR", std::string(70000, 'p'));
    // -1 takes the 600-second kLongestReplyWait, while 0 and 3 take their own seconds. The same
    // deadline value goes to both ReadReply and the checker.
    for (int timeout : {-1, 0, 3}) {
        SCOPED_TRACE(timeout);
        MemoryStream memory(B(bytes), Silent, 1000);
        const StreamDeadline deadline = StreamClock::now() + ReplyWait(timeout);
        DeadlineCheckingStream stream(memory, deadline);
        HostReply reply;
        EXPECT_EQ(ReadReply(stream, deadline, reply), ReplyEnd::Answer);
        EXPECT_GT(stream.reads, 70);
        EXPECT_EQ(stream.badDeadlines, 0);
    }
    // A caller without a receive time-out still gets a bounded request.
    EXPECT_EQ(ReplyWait(-1), kLongestReplyWait);
    EXPECT_EQ(ReplyWait(12), std::chrono::seconds(12));
}

// A stream that claims success without giving bytes, or more bytes than asked, ends the read instead of
// looping or running past the buffer.
class LyingStream final : public ByteStream {
public:
    // Reports success with count bytes on every read, without writing any.
    explicit LyingStream(std::size_t count) : count_(count) {}
    StreamRead ReadSome(std::span<std::uint8_t>, StreamDeadline) override { return {StreamStatus::Ok, count_}; }

private:
    std::size_t count_;
};

TEST(ReplyFramingTest, ReadExactRejectsAStreamThatBreaksItsWord) {
    std::uint8_t buffer[8] = {};
    // With an 8-byte buffer, 0 means no progress and 9 is one byte more than was asked for; both
    // must give Error.
    for (std::size_t count : {std::size_t{0}, std::size_t{9}}) {
        LyingStream stream(count);
        EXPECT_EQ(ReadExact(stream, buffer, Soon()), StreamStatus::Error) << count;
    }
}

}  // namespace
}  // namespace net
