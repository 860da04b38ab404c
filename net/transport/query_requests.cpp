#include "net/transport/query_requests.h"

#include <mutex>

#include "net/transport/client_execute.h"
#include "net/transport/reply_framing.h"
#include "net/transport/request_deadline.h"
#include "net/transport/transport_trace.h"
#include "net/transport/transport_settings.h"

namespace net {

void MarkForProtocol(KexoLibClient& client) {
    if (client.host() != nullptr && client.host()->protocol() == Protocol::kV3 && !client.HasField(23)) client.AddInt(23, 2);
}

PinboardQuery::PinboardQuery(KexoLibHost* host, std::string_view service) : service_(service) {
    client_.BeginRecord("PINB");
    client_.AttachHost(host);
    client_.SetReceiveTimeout(WorksheetReceiveTimeoutSeconds());
}

int PinboardQuery::Execute(KexoLibErrorBlock& error, bool* fromCache, const ExchangeOptions* options) {
    if (fromCache != nullptr) *fromCache = false;
    if (optionValue_ != 0 && !client_.HasField(wire::pinb::kOptions)) client_.AddInt(wire::pinb::kOptions, optionValue_);
    KexoLibHost* host = client_.host();
    if (host == nullptr) return ExecuteClient(client_, error, options);

    // The cache is the host's: use it under the host's lock, as another thread may share the host. The
    // wait for the lock, the probe and the request share the request's one deadline.
    const StreamDeadline deadline = RequestDeadline(ReplyWait(client_.receiveTimeoutSeconds()));
    std::unique_lock<HostLock> guard(host->lock(), deadline);
    if (!guard.owns_lock()) {
        TransportTrace("Host busy: no connection before the request's deadline\n");
        client_.SetStatusBits(KexoLibClient::kStatusTimedOut);
        error.SetRoutine("KEXOHost::Execute");
        error.SetLine("host busy");
        error.LogicalError = 1;
        return 0;
    }
    // The protocol marking is part of the request bytes, so it is settled before the cache is asked.
    if (host->protocol() == Protocol::kUnknown && !host->is_grid() && !host->spec().UsesSpecialChannel()) {
        host->Negotiate(KexoLibHost::ProbeDeadline(deadline));
    }
    MarkForProtocol(client_);
    if (cacheMode_ != CacheMode::Bypass) {
        if (const auto answer = host->cache().LookUp(client_.TxBuffer())) {
            LoadReplyRecord(client_, ByteRange(*answer));
            if (fromCache != nullptr) *fromCache = true;
            return 1;
        }
    }
    CallDeadlineScope sameDeadline(deadline);
    int ok = ExecuteClient(client_, error, options);
    if (ok != 0 && cacheMode_ == CacheMode::Cacheable) host->cache().Insert(client_.TxBuffer(), client_.Reply());
    return ok;
}

BucketRequest::BucketRequest(KexoLibHost* host) {
    client_.BeginRecord("BUCK");
    client_.AttachHost(host);
    client_.SetReceiveTimeout(WorksheetReceiveTimeoutSeconds());
}

int BucketRequest::Execute(KexoLibErrorBlock& error, const ExchangeOptions* options) {
    MarkForProtocol(client_);
    return ExecuteClient(client_, error, options);
}

}  // namespace net
