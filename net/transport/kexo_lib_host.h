// KexoLibHost: one connection to a server, per host specification and connection group. Shared hosts
// live for the whole process in one list; a private host (connection test) is owned by its caller.
//
// A request on a host, natively: connect on first use (negotiate the protocol, greet, log in), send the
// record, read reply records framed by their own 8-byte headers (reply_framing.h). The connection stays
// open for the next request. Every request has one deadline (request_deadline.h): waiting for the
// host's lock, connecting, the probe, the login, sending and the whole reply end by it, after which the
// request fails and the socket is closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/authorise_request.h"
#include "net/transport/byte_stream.h"
#include "net/transport/host_lock.h"
#include "net/transport/host_spec.h"
#include "net/transport/response_cache.h"
#include "platform/socket.h"

namespace net {

// The native protocol a host speaks. The number is sent in the login record.
enum class Protocol : std::int32_t {
    kUnknown = 0,  // not negotiated yet
    kV2 = 2,       // greeting "KEXO"
    kV3 = 3,       // greeting "KEXC" and 1; the server answered the probe with "KEXC"
};

// How a connection test ended (the numbers the setup dialog has always shown).
enum class ConnectionTest : int {
    kAnswered = 0,       // the server answered with our protocol
    kNothingToTest = 2,  // no named entry
    kOtherAnswer = 3,    // something answered, but not our protocol
    kNoSocket = 4,
    kCannotConnect = 5,
    kNotWritable = 6,    // connected, but not writable at once
    kNoAnswer = 7,       // no answer in time
};

// Where a specification came from. A worksheet cell is outside input: it may choose hosts, ports,
// groups and the grid, but never a channel that writes a file or sends mail.
enum class SpecSource { AddIn, Worksheet };

// Options of one exchange.
struct ExchangeOptions {
    static constexpr std::uint32_t kNoReply = 1;  // bit 0: send and return without reading a reply
    std::uint32_t flags = 0;
    int gridTimeoutMs = -1;  // grid requests; negative means 30,000 (bounded by the receive time-out)
    std::int64_t deadline = 0;
};

// What went wrong, in the terms of the library's error block (the caller copies it there).
struct TransportError {
    static constexpr std::int32_t kNoSocketHandles = 9000000;
    static constexpr std::int32_t kSocketConnect = 9000001;
    std::string routine;  // at most 31 characters
    std::string line;     // the step that failed, at most 31 characters
    std::int32_t logicalError = 0;
    std::int32_t baseError = 0;
    std::int32_t osError = 0;

    void Set(std::string_view r, std::string_view l, std::int32_t logical, std::int32_t base = 0, std::int32_t os = 0);
};

// The reply of one native exchange.
struct HostReply {
    static constexpr std::uint32_t kTimedOut = 1;      // status bit 0
    static constexpr std::uint32_t kNoConnection = 2;  // status bit 1

    enum class Kind {
        None,       // nothing loaded (no reply wanted, or "QEOF" without fields)
        Record,     // an answer record ("PINR" or any other type)
        Array,      // an "ARAY" record: the caller indexes its elements
        EndOfData,  // a "QEOF" record with fields (field 11 may carry an error block)
        Error,      // a "KXER" record: fields 1, 2, 3 hold the error numbers
    };
    Kind kind = Kind::None;
    std::vector<std::uint8_t> record;  // the whole reply record, header included
    bool endOfData = false;            // the server ended the answer with "QEOF"
    std::uint32_t status = 0;
    bool notKexo = false;              // the server answered with text: online, but not our protocol
};

// Wait bounds of the connection steps. The defaults are what the servers expect; callers may set shorter ones.
struct HostTimings {
    int negotiateAnswerMs = 30000;  // wait for the answer to "KEX?"
    int connectMs = 15000;          // connect and wait for the socket to become writable
    int keepAliveCheckMs = 500;     // an open socket must be writable within this before reuse
    int testAnswerMs = 20000;       // connection test: wait for the answer to "KEX?"
};

// On the grid host, exchange option bits 0 and 1 send the record to every node without waiting for an answer.
inline constexpr std::uint32_t kGridSendToAll = 3;

class KexoLibHost {
public:
    static constexpr std::uint16_t kGridPort = 8209;
    static constexpr std::size_t kMaxReplyBytes = 0x12BFFFFF;  // 314,572,799: the largest reply accepted
    static constexpr int kMaxReadRetries = 3;

    // Shared hosts, found by the whole specification (SameHost). The grid specification returns the grid
    // host. A worksheet specification that asks for a special channel yields null.
    static KexoLibHost* FindOrCreate(std::string_view spec, std::string_view identity,
                                     SpecSource source = SpecSource::AddIn);
    static KexoLibHost* FindOrCreate(HostSpec spec, std::string_view identity, SpecSource source = SpecSource::AddIn);
    static KexoLibHost* FindOrCreate(std::string_view spec, const KexoLibAuthoriseRequest& credentials,
                                     SpecSource source = SpecSource::AddIn);
    // A new host outside the shared list; a non-zero port replaces the parsed one.
    static std::unique_ptr<KexoLibHost> CreatePrivate(std::string_view spec, std::uint16_t port,
                                                      std::string_view identity);
    static KexoLibHost* GridHost();
    // Calls fn for every shared host (the grid host included).
    static void ForEachShared(const std::function<void(KexoLibHost&)>& fn);

    // The wait bounds new hosts start with (callers may shorten them).
    static void SetDefaultTimings(const HostTimings& timings);
    static HostTimings DefaultTimings();

    ~KexoLibHost();
    KexoLibHost(const KexoLibHost&) = delete;
    KexoLibHost& operator=(const KexoLibHost&) = delete;

    // Connects to the first named entry and sends the "KEX?" probe; says how that ended.
    ConnectionTest TestConnection();

    // Finds the protocol (2 or 3) with the "KEX?" probe, ending by the deadline at the latest (a probe
    // without an answer by then leaves protocol 2). Sets and returns it.
    Protocol Negotiate(StreamDeadline deadline);
    Protocol Negotiate();
    // The deadline a request gives the probe of a new connection: half of the time it has left, so that
    // a server that never answers "KEX?" but speaks protocol 2 still answers the request itself.
    static StreamDeadline ProbeDeadline(StreamDeadline requestDeadline);

    // Sends one request record and reads its reply, holding the host's lock; every step ends by the
    // deadline. A host whose lock another request holds past the deadline fails the request ("host
    // busy", timed-out status) without touching the connection. Returns false with error filled on
    // failure; a text answer (reply.notKexo) is returned as success with logical error 3, as the
    // servers' callers expect.
    bool Execute(std::span<const std::uint8_t> request, StreamDeadline deadline, const ExchangeOptions* options,
                 HostReply& reply, TransportError& error);
    // The same with the deadline receiveTimeoutSeconds from now (below 0: kLongestReplyWait), cut to
    // the calling thread's call deadline.
    bool Execute(std::span<const std::uint8_t> request, int receiveTimeoutSeconds, const ExchangeOptions* options,
                 HostReply& reply, TransportError& error);

    // A caller may set protocol 2 to skip negotiation.
    Protocol protocol() const { return protocol_; }
    void set_protocol(Protocol p) { protocol_ = p; }
    void set_fixed_protocol(Protocol p) { fixedProtocol_ = p; }

    const HostSpec& spec() const { return spec_; }
    const std::string& host_name() const;  // the first entry's name ("" when none)
    std::uint16_t port() const;            // the first entry's port
    const std::string& group() const { return spec_.group; }
    bool is_grid() const { return spec_.grid; }
    bool is_private() const { return private_; }
    bool has_credentials() const { return credentials_.has_value(); }

    void set_second_text(std::string_view t) { secondText_.assign(t); }
    void set_client_number(std::int32_t n) { clientNumber_ = n; }
    void set_trace(bool on) { trace_ = on; }
    bool trace() const { return trace_; }
    void set_timings(const HostTimings& t) { timings_ = t; }

    // The host's lock: held for a whole request, and by callers around cache use plus execute. Callers
    // take it with a deadline (try_lock_until) or try_lock, never with an unbounded wait.
    HostLock& lock() { return lock_; }
    ResponseCache& cache() { return cache_; }

    bool connected() const { return socket_ != platform::kInvalidSocket; }
    void CloseSocket();

private:
    KexoLibHost(HostSpec spec, std::string identity);

    bool GetSocketTcp(TransportError& error, StreamDeadline deadline);
    bool SendAll(const std::uint8_t* data, std::size_t length, StreamDeadline deadline);
    std::vector<std::uint8_t> LoginRecord() const;
    bool ExecuteChannel(std::span<const std::uint8_t> request, TransportError& error);
    bool ExecuteGrid(std::span<const std::uint8_t> request, StreamDeadline deadline, const ExchangeOptions* options,
                     HostReply& reply, TransportError& error);
    bool ExecuteNative(std::span<const std::uint8_t> request, StreamDeadline deadline,
                       const ExchangeOptions* options, HostReply& reply, TransportError& error);
    bool Resolve(std::size_t entry, std::uint32_t& address);

    static KexoLibHost* FindOrCreateShared(HostSpec spec, std::string_view identity,
                                           const KexoLibAuthoriseRequest* credentials, SpecSource source);

    HostSpec spec_;
    std::vector<std::optional<std::uint32_t>> resolved_;  // cached address per entry
    std::string identity_;
    std::string secondText_;
    std::int32_t clientNumber_ = 0;
    std::optional<KexoLibAuthoriseRequest> credentials_;
    platform::SocketHandle socket_ = platform::kInvalidSocket;
    // Atomic: the grid host is shared by every calculation thread, and each sets protocol 2 before its request.
    std::atomic<Protocol> protocol_{Protocol::kUnknown};
    Protocol fixedProtocol_ = Protocol::kUnknown;
    bool private_ = false;
    bool trace_ = false;
    HostTimings timings_;
    HostLock lock_;
    ResponseCache cache_;
};

}  // namespace net
