/*
 * Runs a client's prepared request through the host it is attached to and loads the outcome into
 * the client and an error block. ExecuteClient first derives one deadline from the client's
 * receive time-out. It then lets the host fill a HostReply and a TransportError, copies the status
 * bits, and dispatches the answer by its kind. It writes a trace when either side asks for one.
 * LoadReplyRecord applies the same dispatch to a stored record, choosing by its four-byte type tag
 * instead of a reply kind.
 */
#include "net/transport/client_execute.h"

#include <chrono>
#include <cstring>

#include "net/transport/client_trace.h"
#include "net/transport/reply_framing.h"
#include "net/transport/request_deadline.h"

namespace net {
namespace {

// Upper bound on the error-reply bytes handed to FromErrorReply, counted after the record's 8-byte
// header.
constexpr std::size_t kErrorReplyMax = 5120;

// The host reports its outcome in the client's status bits.
static_assert(HostReply::kTimedOut == KexoLibClient::kStatusTimedOut);
static_assert(HostReply::kNoConnection == KexoLibClient::kStatusNoConnection);

void CopyError(const TransportError& from, KexoLibErrorBlock& to) {
    to.SetRoutine(from.routine);
    to.SetLine(from.line);
    to.LogicalError = from.logicalError;
    to.BaseError = from.baseError;
    to.OsError = from.osError;
}

}  // namespace

// Records shorter than four bytes, or with any other tag, are loaded as a plain reply.
void LoadReplyRecord(KexoLibClient& client, ByteRange record) {
    if (record.size() >= 4 && std::memcmp(record.data(), "ARAY", 4) == 0) {
        client.LoadArrayReply(record);
    } else if (record.size() >= 4 && std::memcmp(record.data(), "QEOF", 4) == 0) {
        client.LoadEndOfDataReply(record);
    } else {
        client.SetReply(record);
    }
}

int ExecuteClient(KexoLibClient& client, KexoLibErrorBlock& error, const ExchangeOptions* options) {
    KexoLibHost* host = client.host();
    if (host == nullptr) {
        // The local exchange between processes is not part of this add-in.
        error.SetRoutine("KEXOClient::Execute");
        error.SetLine("no host");
        error.LogicalError = 4;
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    ByteRange request = client.TxBuffer();
    HostReply reply;
    TransportError failure;
    // Cleared before the exchange so that a failed or empty (None) exchange leaves no earlier
    // answer behind.
    client.ClearReply();
    // The client's receive time-out is the budget of the whole request, cut to the call's deadline.
    const StreamDeadline deadline = RequestDeadline(ReplyWait(client.receiveTimeoutSeconds()));
    bool ok = host->Execute(request, deadline, options, reply, failure);
    // Status bits are stored whether or not the exchange succeeded; the static_asserts above keep
    // the host's bits and the client's in step.
    client.SetStatusBits(reply.status);
    // The error block is touched only when the host named a routine, so a failure without one
    // leaves error as it was.
    if (!failure.routine.empty()) CopyError(failure, error);

    ByteRange record(reply.record);
    switch (reply.kind) {
        case HostReply::Kind::Record: client.SetReply(record); break;
        case HostReply::Kind::Array: client.LoadArrayReply(record); break;
        case HostReply::Kind::EndOfData: client.LoadEndOfDataReply(record); break;
        case HostReply::Kind::Error:
            // The error numbers start after the 8-byte header; e.g. a 6000-byte record gives
            // min(5992, 5120), so 5120 bytes from offset 8.
            error.FromErrorReply(record.subspan(8, std::min(record.size() - 8, kErrorReplyMax)));
            break;
        case HostReply::Kind::None:
            // An end of data with no record marks the client without loading anything.
            if (reply.endOfData) client.SetEndOfData(true);
            break;
    }
    if (client.trace() || host->trace()) {
        // Measured from before ClearReply, so the figure covers the whole host exchange, not only
        // the wait.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        WriteClientTrace(request, client.Reply(), static_cast<long>(ms.count()));
    }
    // The result comes from the host's own verdict only; an Error reply kind does not by itself
    // turn it into 0.
    return ok ? 1 : 0;
}

}  // namespace net
