/*
 * Connects the add-in to its servers through hosts shared for the process or owned privately by a
 * caller. FindOrCreate returns an existing shared host whose specification and login both match,
 * or adds a new one, and the grid specification always maps to one grid host. Execute holds the
 * host's lock until the request's deadline and then sends the request to the grid, to a file or
 * mail channel, or over TCP. On TCP a host settles its protocol once with a short probe
 * connection. It then keeps one connection open, opened with a greeting and a login record, and
 * reads one reply per request, reconnecting and sending again after a failed header read. Every
 * TCP send and receive goes through the byte counters.
 */
#include "net/transport/kexo_lib_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "net/kexo_field.h"
#include "net/transport/byte_counters.h"
#include "net/transport/kexo_lib_grid.h"
#include "net/transport/login_record.h"
#include "net/transport/reply_framing.h"
#include "net/transport/request_deadline.h"
#include "net/transport/socket_stream.h"
#include "net/transport/transport_trace.h"
#include "platform/process_ids.h"

namespace net {
namespace {

// Every socket exchange of a native connection goes through these two, so the byte counters see it all.
long CountedSend(platform::SocketHandle s, const void* data, std::size_t length) {
    // The platform result is returned unchanged, so callers still see negative values on failure.
    const long n = platform::SocketSend(s, data, length);
    CountBytesSent(n);
    return n;
}

long CountedRecv(platform::SocketHandle s, void* data, std::size_t length) {
    const long n = platform::SocketRecv(s, data, length);
    CountBytesReceived(n);
    return n;
}

// Stored in TransportError::routine, which keeps at most 31 characters.
constexpr const char* kRoutineConnect = "KEXOHost::GetSocketTCP";
constexpr const char* kRoutineExecute = "KEXOHost::Execute";
// Caps the number of send calls in SendAll, failed or partial ones included, in addition to the
// deadline.
constexpr int kSendAttempts = 40001;

// The shared host list and its lock, never destroyed: calculation threads and background workers may
// still hold hosts while the process exits.
struct HostList {
    base::Mutex lock;
    // Hosts are only appended, and FindOrCreateShared searches from the back, so the newest match
    // wins.
    std::vector<std::unique_ptr<KexoLibHost>> hosts GUARDED_BY(lock);  // newest first when searched
};
HostList& Hosts() {
    static base::NoDestructor<HostList> list;
    return *list;
}
// Guards g_defaultTimings. Each host copies the defaults when it is built, so SetDefaultTimings
// changes only hosts made afterwards.
std::mutex g_timingsLock;
HostTimings g_defaultTimings;

}  // namespace

// Routine and line are cut to their first 31 characters, so long literal descriptions are stored
// shortened.
void TransportError::Set(std::string_view r, std::string_view l, std::int32_t logical, std::int32_t base,
                         std::int32_t os) {
    routine.assign(r.substr(0, 31));
    line.assign(l.substr(0, 31));
    logicalError = logical;
    baseError = base;
    osError = os;
}

// resolved_ gets one cache slot per specification entry, and Resolve indexes it by entry number.
KexoLibHost::KexoLibHost(HostSpec spec, std::string identity)
    : spec_(std::move(spec)), resolved_(spec_.entries.size()), identity_(std::move(identity)),
      timings_(DefaultTimings()) {}

KexoLibHost::~KexoLibHost() { CloseSocket(); }

void KexoLibHost::SetDefaultTimings(const HostTimings& timings) {
    std::lock_guard<std::mutex> g(g_timingsLock);
    g_defaultTimings = timings;
}

HostTimings KexoLibHost::DefaultTimings() {
    std::lock_guard<std::mutex> g(g_timingsLock);
    return g_defaultTimings;
}

// With no entries, a static empty string is returned, so the reference stays valid.
const std::string& KexoLibHost::host_name() const {
    static const std::string kEmpty;
    return spec_.entries.empty() ? kEmpty : spec_.entries.front().name;
}

std::uint16_t KexoLibHost::port() const { return spec_.entries.empty() ? 0 : spec_.entries.front().port; }

// A worksheet override naming a file or mail channel gets nullptr. Any grid specification returns
// the grid host whatever the credentials. Otherwise the host list is searched under its lock, and
// a new host is appended only when no host matches.
KexoLibHost* KexoLibHost::FindOrCreateShared(HostSpec spec, std::string_view identity,
                                             const KexoLibAuthoriseRequest* credentials, SpecSource source) {
    if (source == SpecSource::Worksheet && spec.UsesSpecialChannel()) {
        TransportTrace("Server override refused: it names a file or mail channel\n");
        return nullptr;
    }
    // GridHost takes the list lock itself, so this return comes before the lock is taken here.
    if (spec.grid) return GridHost();
    HostList& list = Hosts();
    base::MutexLock g(list.lock);
    auto& hosts = list.hosts;
    // The whole specification must match: a host that adds a fallback entry, or names another group, is
    // another connection and never answers for this one. So must the login: a connection made without
    // credentials (a worksheet override) never stands in for a configured server's, nor the reverse.
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
        const std::optional<KexoLibAuthoriseRequest>& theirs = (*it)->credentials_;
        // Without credentials, only a host that has none matches; with credentials, only a host
        // holding equal ones.
        const bool sameLogin = credentials == nullptr ? !theirs.has_value() : theirs.has_value() && *theirs == *credentials;
        if (sameLogin && SameHost((*it)->spec_, spec)) return it->get();
    }
    std::unique_ptr<KexoLibHost> host(new KexoLibHost(std::move(spec), std::string(identity)));
    if (credentials != nullptr) host->credentials_ = *credentials;
    hosts.push_back(std::move(host));
    return hosts.back().get();
}

// The text is parsed, and the host is found or made without credentials.
KexoLibHost* KexoLibHost::FindOrCreate(std::string_view spec, std::string_view identity, SpecSource source) {
    return FindOrCreateShared(ParseHostSpec(spec), identity, nullptr, source);
}

// The identity comes from the credentials, which are copied into a new host.
KexoLibHost* KexoLibHost::FindOrCreate(std::string_view spec, const KexoLibAuthoriseRequest& credentials,
                                       SpecSource source) {
    return FindOrCreateShared(ParseHostSpec(spec), credentials.identity, &credentials, source);
}

KexoLibHost* KexoLibHost::FindOrCreate(HostSpec spec, std::string_view identity, SpecSource source) {
    return FindOrCreateShared(std::move(spec), identity, nullptr, source);
}

// The host is not put in the shared list, so FindOrCreate never returns it and the caller owns it.
// A nonzero port replaces the first entry's port, and an empty specification first gets one empty
// entry, so ("", 5000) gives one unnamed entry on port 5000.
std::unique_ptr<KexoLibHost> KexoLibHost::CreatePrivate(std::string_view specText, std::uint16_t port,
                                                        std::string_view identity) {
    HostSpec spec = ParseHostSpec(specText);
    if (port != 0) {
        if (spec.entries.empty()) spec.entries.emplace_back();
        spec.entries.front().port = port;
    }
    std::unique_ptr<KexoLibHost> host(new KexoLibHost(std::move(spec), std::string(identity)));
    host->private_ = true;
    return host;
}

// Built once, thread-safely, on first call, and added to the shared list so ForEachShared visits
// it. Its single entry has an empty name and kGridPort, which is the port ExecuteGrid uses.
KexoLibHost* KexoLibHost::GridHost() {
    static KexoLibHost* grid = [] {
        HostSpec spec;
        spec.grid = true;
        spec.entries.push_back(HostEntry{"", kGridPort, true});
        std::unique_ptr<KexoLibHost> host(new KexoLibHost(std::move(spec), std::string()));
        HostList& list = Hosts();
        base::MutexLock g(list.lock);
        list.hosts.push_back(std::move(host));
        return list.hosts.back().get();
    }();
    return grid;
}

// fn runs outside the list lock, so it may itself create or look up hosts; hosts added after the
// snapshot are not visited.
void KexoLibHost::ForEachShared(const std::function<void(KexoLibHost&)>& fn) {
    std::vector<KexoLibHost*> hosts;
    {
        HostList& list = Hosts();
        base::MutexLock g(list.lock);
        for (auto& h : list.hosts) hosts.push_back(h.get());
    }
    for (KexoLibHost* h : hosts) fn(*h);  // hosts are never destroyed, so the pointers stay good
}

// Harmless to call twice, because the handle is reset after closing.
void KexoLibHost::CloseSocket() {
    if (socket_ != platform::kInvalidSocket) {
        platform::SocketClose(socket_);
        socket_ = platform::kInvalidSocket;
    }
}

// Only a successful lookup is cached, so a name that failed to resolve is looked up again on the
// next call; entry must be below the number of entries.
bool KexoLibHost::Resolve(std::size_t entry, std::uint32_t& address) {
    if (resolved_[entry]) {
        address = *resolved_[entry];
        return true;
    }
    if (!platform::ResolveIpv4(spec_.entries[entry].name, address)) return false;
    resolved_[entry] = address;
    return true;
}

// The socket is non-blocking: a send takes what fits, and a full send buffer (a server that does not
// read) is waited out only until the deadline.
bool KexoLibHost::SendAll(const std::uint8_t* data, std::size_t length, StreamDeadline deadline) {
    // A would-block error waits for writability for the time left; any other error sleeps 1 ms. A
    // send that returns 0 uses up an attempt without progress. The result is true only when every
    // byte went out.
    std::size_t done = 0;
    for (int attempt = 0; attempt < kSendAttempts && done < length; ++attempt) {
        long n = CountedSend(socket_, data + done, length - done);
        if (n < 0) {
            const int left = MillisecondsLeft(deadline);
            if (left <= 0) return false;
            if (platform::SocketWouldBlock(platform::SocketLastError())) {
                if (platform::WaitWritable(socket_, left) == platform::WaitResult::Error) return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1, left)));
            }
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    return done == length;
}

// Allows the full connect time plus the full answer time from now.
Protocol KexoLibHost::Negotiate() {
    return Negotiate(StreamClock::now() + std::chrono::milliseconds(timings_.connectMs + timings_.negotiateAnswerMs));
}

// Half of the time left, so with 10 s left the probe must finish within 5 s; a passed deadline
// gives now.
StreamDeadline KexoLibHost::ProbeDeadline(StreamDeadline requestDeadline) {
    const StreamDeadline now = StreamClock::now();
    return requestDeadline <= now ? now : now + (requestDeadline - now) / 2;
}

// protocol_ is set to kV2 first, so any failure leaves V2, and a fixed protocol skips the network.
// Entries are tried in order until one connects; a resolve failure (-1) or a connection error
// moves to the next entry, and any other result stops the search. The first entry that connects is
// the only one probed, and its probe connection is closed, because GetSocketTcp opens the working
// connection.
Protocol KexoLibHost::Negotiate(StreamDeadline deadline) {
    protocol_ = Protocol::kV2;
    if (fixedProtocol_ != Protocol::kUnknown) {
        protocol_ = fixedProtocol_;
        return protocol_;
    }
    for (std::size_t i = 0; i < spec_.entries.size(); ++i) {
        platform::SocketHandle s = platform::TcpSocket();
        if (s == platform::kInvalidSocket) break;
        std::uint32_t address = 0;
        const int connectMs = std::min(timings_.connectMs, MillisecondsLeft(deadline));
        int rc = Resolve(i, address) ? platform::TcpConnect(s, address, spec_.entries[i].port, connectMs) : -1;
        if (rc != 0) {
            platform::SocketClose(s);
            if (MillisecondsLeft(deadline) <= 0) break;
            if (rc == -1 || platform::IsConnectionError(rc)) continue;
            break;
        }
        if (platform::WaitWritable(s, 0) != platform::WaitResult::Ready) {
            platform::SocketClose(s);
            continue;
        }
        static const std::uint8_t kProbe[4] = {'K', 'E', 'X', '?'};
        std::uint8_t answer[4] = {};
        std::size_t got = 0;
        if (CountedSend(s, kProbe, 4) == 4) {
            // The earlier of the overall deadline and the answer time, so a slow answer cannot use
            // up the request's time.
            const StreamDeadline answerBy =
                std::min(deadline, StreamClock::now() + std::chrono::milliseconds(timings_.negotiateAnswerMs));
            while (got < 4) {
                const int left = MillisecondsLeft(answerBy);
                if (left <= 0 || platform::WaitReadable(s, left) != platform::WaitResult::Ready) {
                    break;
                }
                long n = CountedRecv(s, answer + got, 4 - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
        }
        // Only a full "KEXC" answer selects V3; a short, closed or different answer keeps V2.
        if (got == 4 && std::memcmp(answer, "KEXC", 4) == 0) protocol_ = Protocol::kV3;
        platform::SocketClose(s);
        break;
    }
    return protocol_;
}

// Built again for each connection, so it carries the protocol current at that moment; the
// credentials pointer points into this host's own member.
std::vector<std::uint8_t> KexoLibHost::LoginRecord() const {
    LoginFields f;
    f.identity = identity_;
    f.secondText = secondText_;
    f.processId = platform::CurrentProcessId();
    f.protocol = static_cast<std::int32_t>(protocol_.load());
    f.clientNumber = clientNumber_;
    f.credentials = credentials_ ? &*credentials_ : nullptr;
    return BuildLoginRecord(f);
}

// An open socket is reused only if it turns writable within the keep-alive check time, cut to the
// time left; otherwise it is closed and the entries are tried again in order. Each Set passes
// error.logicalError back in, so a logical error already recorded is kept.
bool KexoLibHost::GetSocketTcp(TransportError& error, StreamDeadline deadline) {
    if (socket_ != platform::kInvalidSocket &&
        platform::WaitWritable(socket_, std::min(timings_.keepAliveCheckMs, MillisecondsLeft(deadline))) !=
            platform::WaitResult::Ready) {
        CloseSocket();
    }
    if (socket_ != platform::kInvalidSocket) return true;

    int lastError = 0;
    for (std::size_t i = 0; i < spec_.entries.size(); ++i) {
        platform::SocketHandle s = platform::TcpSocket();
        if (s == platform::kInvalidSocket) {
            error.Set(kRoutineConnect, "create socket", error.logicalError, TransportError::kNoSocketHandles,
                      platform::SocketLastError());
            return false;
        }
        std::uint32_t address = 0;
        // An entry whose name does not resolve is skipped without changing lastError.
        if (!Resolve(i, address)) {
            platform::SocketClose(s);
            continue;
        }
        const int connectMs = std::min(timings_.connectMs, MillisecondsLeft(deadline));
        int rc = platform::TcpConnect(s, address, spec_.entries[i].port, connectMs);
        // A connect counts only if the socket also turns writable in time.
        if (rc == 0 && platform::WaitWritable(s, std::min(timings_.connectMs, MillisecondsLeft(deadline))) ==
                           platform::WaitResult::Ready) {
            socket_ = s;
            break;
        }
        lastError = rc;
        platform::SocketClose(s);
        if (MillisecondsLeft(deadline) <= 0) break;  // no time left for the next entry
    }
    if (socket_ == platform::kInvalidSocket) {
        error.Set(kRoutineConnect, "socket connect", error.logicalError, TransportError::kSocketConnect, lastError);
        return false;
    }

    // Must come before the greeting, because SendAll relies on a non-blocking socket to wait out a
    // full buffer.
    platform::SetNonBlocking(socket_);
    static const std::uint8_t kGreeting2[4] = {'K', 'E', 'X', 'O'};
    static const std::uint8_t kGreeting3[8] = {'K', 'E', 'X', 'C', 1, 0, 0, 0};
    // V3 opens with an 8-byte greeting, anything else with the 4-byte one, and the login record
    // follows right after on the same connection.
    bool sent = protocol_ == Protocol::kV3 ? SendAll(kGreeting3, sizeof kGreeting3, deadline)
                                           : SendAll(kGreeting2, sizeof kGreeting2, deadline);
    std::vector<std::uint8_t> login = LoginRecord();
    sent = sent && SendAll(login.data(), login.size(), deadline);
    if (!sent) {
        error.Set(kRoutineConnect, "send login", error.logicalError, TransportError::kSocketConnect,
                  platform::SocketLastError());
        CloseSocket();
        return false;
    }
    // No-delay is set only once the login has been sent.
    platform::SetNoDelay(socket_);
    return true;
}

// A disk channel appends the raw request bytes in binary append mode, and a failing fclose also
// counts as failure. Every other channel fails with logical error 4, named "email" when a mail
// address is set and "table handler" otherwise.
bool KexoLibHost::ExecuteChannel(std::span<const std::uint8_t> request, TransportError& error) {
    if (!spec_.disk.empty()) {
        std::FILE* f = std::fopen(spec_.disk.c_str(), "ab");
        bool ok = f != nullptr && std::fwrite(request.data(), 1, request.size(), f) == request.size();
        if (f != nullptr) ok = std::fclose(f) == 0 && ok;
        if (!ok) error.Set(kRoutineExecute, "disk write", 1);
        return ok;
    }
    // Mail and table-definition handlers are not part of this add-in: such hosts answer nothing.
    error.Set(kRoutineExecute, spec_.email.empty() ? "table handler" : "email", 4);
    return false;
}

bool KexoLibHost::Execute(std::span<const std::uint8_t> request, int receiveTimeoutSeconds,
                          const ExchangeOptions* options, HostReply& reply, TransportError& error) {
    // Converts the receive time-out in seconds into a deadline and runs the deadline overload.
    return Execute(request, RequestDeadline(ReplyWait(receiveTimeoutSeconds)), options, reply, error);
}

bool KexoLibHost::Execute(std::span<const std::uint8_t> request, StreamDeadline deadline,
                          const ExchangeOptions* options, HostReply& reply, TransportError& error) {
    // The reply is cleared first, so no path returns fields from an earlier request.
    reply = HostReply{};
    // A timed lock: requests on one host run one at a time, and a request that cannot get the lock
    // before its deadline fails as timed out.
    std::unique_lock<HostLock> guard(lock_, deadline);
    if (!guard.owns_lock()) {
        // Another request holds the connection past this one's deadline (a slow or silent server).
        TransportTrace("Host busy: no connection before the request's deadline\n");
        reply.status |= HostReply::kTimedOut;
        error.Set(kRoutineExecute, "host busy", 1);
        return false;
    }
    // The grid flag is checked before the channels, and TCP is used only when no channel is set.
    if (spec_.grid) return ExecuteGrid(request, deadline, options, reply, error);
    if (!spec_.disk.empty() || !spec_.email.empty() || !spec_.tableHandler.empty()) {
        return ExecuteChannel(request, error);
    }
    return ExecuteNative(request, deadline, options, reply, error);
}

// The grid: to every node at once (exchange options bit 0 or 1), or as one request answered by the first
// server that replies. The answer record is loaded as a native reply would be.
bool KexoLibHost::ExecuteGrid(std::span<const std::uint8_t> request, StreamDeadline deadline,
                              const ExchangeOptions* options, HostReply& reply, TransportError& error) {
    // Uses the grid of the first entry's port, which is kGridPort for the grid host.
    KexoLibGrid& grid = GridForPort(port());
    // Send-to-all succeeds when at least one listener sent; no reply is read, so the reply stays
    // empty.
    if (options != nullptr && (options->flags & kGridSendToAll) != 0) {
        if (request.size() > kGridMaxRequestBytes) {
            error.Set(kRoutineExecute, "grid record too large", 4);
            return false;
        }
        if (grid.SendToAll(request) > 0) return true;
        error.Set(kRoutineExecute, "grid send", 1);
        reply.status |= HostReply::kNoConnection;
        return false;
    }
    // A negative option or no options means 30 s, cut to what is left of the deadline: a 60,000 ms
    // option with 10 s left waits 10,000 ms.
    int timeoutMs = options != nullptr && options->gridTimeoutMs >= 0 ? options->gridTimeoutMs
                                                                      : KexoLibGrid::kDefaultRequestTimeoutMs;
    // The request's deadline bounds the wait as it bounds a native reply.
    timeoutMs = std::min(timeoutMs, MillisecondsLeft(deadline));
    if (request.size() > kGridMaxRequestBytes) {
        error.Set(kRoutineExecute, "grid record too large", 4);
        return false;
    }
    // Checked here so a grid without a ready listener fails as no connection before any request
    // slot is taken.
    if (grid.ReadyListeners() == 0) {
        error.Set(kRoutineExecute, "grid has no listener", 1);
        reply.status |= HostReply::kNoConnection;
        return false;
    }
    const std::optional<std::vector<std::uint8_t>> answer = grid.Request(request, timeoutMs);
    if (!answer) {
        error.Set(kRoutineExecute, "grid no answer", 1);
        reply.status |= HostReply::kTimedOut;
        return false;
    }
    if (answer->size() < kRecordHeaderSize) {
        error.Set(kRoutineExecute, "grid bad answer", 3);
        return false;
    }
    // The first four bytes of the answer name the record type.
    const std::string_view type(reinterpret_cast<const char*>(answer->data()), 4);
    // Bounded by its own stated length when that is shorter than the bytes received.
    const ByteRange record = FirstRecord(ByteRange(*answer));
    reply.record.assign(record.begin(), record.end());
    if (type == "KXER") {
        reply.kind = HostReply::Kind::Error;
        error.Set(kRoutineExecute, "KXER", 0);
        return false;
    }
    if (type == "ARAY") {
        reply.kind = HostReply::Kind::Array;
    } else if (type == "QEOF") {
        reply.endOfData = true;
        // A QEOF with only a header is no data, so its record is cleared; one with fields past the
        // header keeps them as end-of-data.
        reply.kind = reply.record.size() > kRecordHeaderSize ? HostReply::Kind::EndOfData : HostReply::Kind::None;
        if (reply.kind == HostReply::Kind::None) reply.record.clear();
    } else {
        reply.kind = HostReply::Kind::Record;
    }
    return true;
}

bool KexoLibHost::ExecuteNative(std::span<const std::uint8_t> request, StreamDeadline deadline,
                                const ExchangeOptions* options, HostReply& reply, TransportError& error) {
    // Rounded up to whole seconds before any work is done, so 2.3 s left shows as 3 in the
    // time-out trace, its only use.
    const auto budget = std::chrono::ceil<std::chrono::seconds>(deadline - StreamClock::now());
    // The protocol is settled only while it is unknown, with half the remaining time, which leaves
    // the rest for the request.
    if (protocol_ == Protocol::kUnknown) Negotiate(ProbeDeadline(deadline));
    TransportTrace("Protocol 2");
    if (spec_.entries.empty()) {
        error.Set(kRoutineExecute, "no host", 4);
        reply.status |= HostReply::kNoConnection;
        return false;
    }
    if (!GetSocketTcp(error, deadline)) {
        reply.status |= HostReply::kNoConnection;
        // The connect error from GetSocketTcp is kept, with its logical error raised to 1.
        error.logicalError = 1;
        return false;
    }

    for (int attempt = 0;; ++attempt) {
        // A failed send closes the connection; if time remains, it reconnects once and sends
        // again, and a second failure is reported as no connection.
        if (!SendAll(request.data(), request.size(), deadline)) {
            CloseSocket();
            if (MillisecondsLeft(deadline) <= 0) {
                reply.status |= HostReply::kTimedOut;
                error.Set(kRoutineExecute, "send timed out", 1, 0, platform::SocketLastError());
                return false;
            }
            if (!GetSocketTcp(error, deadline) || !SendAll(request.data(), request.size(), deadline)) {
                CloseSocket();
                reply.status |= HostReply::kNoConnection;
                error.logicalError = 1;
                // Keeps the description GetSocketTcp wrote, and adds one only when no routine is
                // set.
                if (error.routine.empty()) error.Set(kRoutineExecute, "send", 1, 0, platform::SocketLastError());
                return false;
            }
        }
        // With kNoReply, success means only that the whole request was sent.
        if (options != nullptr && (options->flags & ExchangeOptions::kNoReply) != 0) return true;

        SocketStream stream(socket_);
        const ReplyEnd end = ReadReply(stream, deadline, reply);
        switch (end) {
            case ReplyEnd::Answer:
                if (reply.kind != HostReply::Kind::Error) return true;
                error.Set(kRoutineExecute, "KXER", 0);  // fields 1, 2 and 3 give the error numbers
                return false;
            case ReplyEnd::NotKexo:
                // Something answers on the port, but with text: not one of our servers. The rest of the
                // text would only confuse the next request, so the connection is dropped.
                error.Set(kRoutineExecute, "not KEXO", 3);
                CloseSocket();
                // Returns true while the error stays filled in, and the connection is already
                // closed.
                return true;
            case ReplyEnd::HeaderTimedOut: {
                CloseSocket();  // the next request reconnects
                reply.status |= HostReply::kTimedOut;
                char text[64];
                std::snprintf(text, sizeof text, "Recv data timed out after %ld sec", static_cast<long>(budget.count()));
                TransportTrace(text);
                error.Set(kRoutineExecute, "recv timed out", 1);
                return false;
            }
            case ReplyEnd::HeaderFailed: {
                const int gle = stream.LastError();
                char text[64];
                std::snprintf(text, sizeof text, "Header Receive Error Gle=%ld", static_cast<long>(gle));
                TransportTrace(text);
                CloseSocket();
                // Each header failure closes the connection; while retries remain and a reconnect
                // succeeds, the reply is cleared and the same request is sent again on the new
                // connection.
                if (attempt + 1 > kMaxReadRetries || !GetSocketTcp(error, deadline)) {
                    error.Set(kRoutineExecute, "header receive", 1, 0, gle);
                    return false;
                }
                reply = HostReply{};
                continue;  // send again
            }
            case ReplyEnd::BadLength:
            case ReplyEnd::TooLarge:
                error.Set(kRoutineExecute, end == ReplyEnd::BadLength ? "bad reply length" : "reply too large", 3);
                CloseSocket();
                return false;
            case ReplyEnd::BodyTimedOut:
                CloseSocket();  // the next request reconnects
                reply.status |= HostReply::kTimedOut;
                error.Set(kRoutineExecute, "recv timed out", 1);
                return false;
            case ReplyEnd::BodyFailed:
                error.Set(kRoutineExecute, "body receive", 1, 0, stream.LastError());
                CloseSocket();
                return false;
        }
        // Reached only if ReadReply returns a value the switch does not list.
        return false;
    }
}

// Waits on the host lock without a deadline and never touches the kept connection. The first named
// entry that connects decides the result; when none connects, the result is kCannotConnect.
ConnectionTest KexoLibHost::TestConnection() {
    std::lock_guard<HostLock> guard(lock_);
    bool any = false;
    for (const HostEntry& e : spec_.entries) any = any || !e.name.empty();
    if (!any) return ConnectionTest::kNothingToTest;
    ConnectionTest code = ConnectionTest::kCannotConnect;
    for (std::size_t i = 0; i < spec_.entries.size(); ++i) {
        if (spec_.entries[i].name.empty()) continue;
        platform::SocketHandle s = platform::TcpSocket();
        if (s == platform::kInvalidSocket) return ConnectionTest::kNoSocket;
        std::uint32_t address = 0;
        int rc = Resolve(i, address) ? platform::TcpConnect(s, address, spec_.entries[i].port, timings_.connectMs) : -1;
        if (rc != 0) {
            platform::SocketClose(s);
            code = ConnectionTest::kCannotConnect;
            continue;
        }
        if (platform::WaitWritable(s, 0) != platform::WaitResult::Ready) {
            platform::SocketClose(s);
            return ConnectionTest::kNotWritable;
        }
        static const std::uint8_t kProbe[4] = {'K', 'E', 'X', '?'};
        std::uint8_t answer[4] = {};
        std::size_t got = 0;
        code = ConnectionTest::kNoAnswer;
        if (CountedSend(s, kProbe, 4) == 4) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timings_.testAnswerMs);
            while (got < 4) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                platform::WaitResult w = platform::WaitReadable(s, static_cast<int>(left.count()));
                if (w != platform::WaitResult::Ready) break;
                long n = CountedRecv(s, answer + got, 4 - got);
                if (n <= 0) break;  // closed: no answer came
                got += static_cast<std::size_t>(n);
            }
        }
        // Four bytes reading "KEXC" or "KEXO" mean a server answered; any other four bytes, or one
        // to three bytes, mean something else answered; none means no answer.
        if (got == 4) {
            code = std::memcmp(answer, "KEXC", 4) == 0 || std::memcmp(answer, "KEXO", 4) == 0
                       ? ConnectionTest::kAnswered
                       : ConnectionTest::kOtherAnswer;
        } else if (got > 0) {
            code = ConnectionTest::kOtherAnswer;
        }
        platform::SocketClose(s);
        return code;
    }
    return code;
}

}  // namespace net
