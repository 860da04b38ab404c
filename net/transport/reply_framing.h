// Reading the reply to one native request: a run of records, each framed by its own 8-byte header (four
// type characters, then the record's total length as a little-endian 32-bit number, header included).
//
//   "ROWA", "COLD"  progress and column records: their bodies are read and dropped, the next header follows
//   "QEOF"          end of data: a record with fields is the answer, a bare header leaves none
//   "KXER"          an error reply: its fields 1, 2 and 3 carry the error numbers
//   "ARAY"          an array answer
//   any other type  the answer record ("PINR" and the like; a header-only record is an 8-byte answer)
//   a decimal digit as the header's first byte: the peer answers with text, it does not speak our records
//
// Every byte comes from the server and is untrusted: a length below a header, a record longer than
// KexoLibHost::kMaxReplyBytes, or records adding up to more than that end the reply with an error. An
// answer record grows with the bytes actually received, never by the length its header claims.
#pragma once

#include <chrono>

#include "net/transport/byte_stream.h"
#include "net/transport/kexo_lib_host.h"

namespace net {

// How a reply ended.
enum class ReplyEnd {
    Answer,          // a final record was read: reply.kind, reply.record and reply.endOfData are set
    NotKexo,         // the first header starts with a digit: reply.notKexo is set
    HeaderTimedOut,  // no (whole) header came within the wait
    HeaderFailed,    // the stream closed or failed while a header was read
    BadLength,       // a header gives a length below 8
    TooLarge,        // a record, or the records together, exceed KexoLibHost::kMaxReplyBytes
    BodyTimedOut,    // a record's body stopped coming within the wait
    BodyFailed,      // the stream closed or failed within a record's body
};

// A request without a receive time-out still ends this long after it began.
inline constexpr std::chrono::seconds kLongestReplyWait{600};

// The whole time a request may take: the receive time-out in seconds, or kLongestReplyWait when it is
// below 0 (no time-out asked for).
std::chrono::milliseconds ReplyWait(int receiveTimeoutSeconds);

// Reads records from the stream until the reply ends or the deadline passes (every record of the reply
// must have arrived by then). Only kind, record, endOfData and notKexo of reply are written; record is
// left empty unless the reply ended with an answer.
ReplyEnd ReadReply(ByteStream& stream, StreamDeadline deadline, HostReply& reply);

}  // namespace net
