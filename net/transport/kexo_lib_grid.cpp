/*
 * Runs UDP multicast discovery and requests for one port, with one listener and one thread for
 * each local interface. The constructor opens a group receiver and a group sender per distinct
 * interface address, then starts the threads. Each thread probes, waits on both sockets and hands
 * every datagram to Handle, which updates the node table, completes pending requests or calls the
 * indication handler. Request numbers come from one process-wide counter. The add-in's grids sit
 * in a process-wide list that only grows, so references handed out by GridForPort stay valid for
 * the life of the process.
 */
#include "net/transport/kexo_lib_grid.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "net/transport/discovery_interfaces.h"
#include "net/transport/transport_trace.h"
#include "platform/sockets.h"

namespace net {
namespace {

constexpr int kListenStepMs = 100;  // how often a listener looks whether its grid is stopping
// After six datagrams in a row shorter than 8 bytes, the listener sleeps 1 ms and starts counting
// again; any longer datagram resets the count.
constexpr int kEmptyReadsBeforePause = 6;
// The probe each listener sends when it starts and on every Probe call.
constexpr std::uint8_t kProbe[8] = {'K', 'E', 'X', 'O', 'I', 'D', 'Q', 'Y'};
// Sent back on the group through the listener that heard an announcement whenever the node table's
// Update returns true.
constexpr std::uint8_t kPing[8] = {'K', 'E', 'X', 'O', 'P', 'I', 'N', 'D'};

bool IsLoopback(std::uint32_t addressNetOrder) {
    unsigned char first = 0;
    std::memcpy(&first, &addressNetOrder, 1);
    return first == 127;
}

// The compare-exchange loop retries until this thread stores the successor of the value it saw, so
// two threads calling at once never return the same number; relaxed ordering is enough because
// only the counter itself is shared.
std::int32_t TakeRequestNumber() {
    static std::atomic<std::int32_t> last{0};
    std::int32_t seen = last.load(std::memory_order_relaxed);
    while (!last.compare_exchange_weak(seen, NextGridRequestNumber(seen), std::memory_order_relaxed)) {
    }
    return NextGridRequestNumber(seen);
}

// The format must take the address text, the port and the error, in that order; snprintf cuts
// anything past 159 characters.
void Trace(const char* format, std::uint32_t address, std::uint16_t port, int error) {
    char text[160];
    std::snprintf(text, sizeof text, format, Ipv4Text(address).c_str(), static_cast<unsigned>(port), error);
    TransportTrace(text);
}

// The add-in's grids, one per port, in the order they were made; never destroyed (listener threads run on).
struct GridList {
    base::Mutex lock;
    std::vector<std::unique_ptr<KexoLibGrid>> grids GUARDED_BY(lock);
};
GridList& Grids() {
    static base::NoDestructor<GridList> list;
    return *list;
}

}  // namespace

// One per distinct interface address; owned by listeners_, and its thread reads and writes through
// it until the destructor joins.
struct KexoLibGrid::Listener {
    std::uint32_t address = 0;
    platform::UdpSocket group;   // hears the group through this interface
    platform::UdpSocket sender;  // sends to the group through it, hears direct answers
    // Only a listener that is ready can send; its group socket may be closed or open either way.
    bool ready = false;          // the sender is open; fixed before the thread starts
    std::thread thread;
};

// Duplicate addresses are dropped by a linear search, so {loopback, loopback} gives one listener.
// A listener is kept even when both of its sockets fail to open, which leaves it in Interfaces but
// without a thread.
KexoLibGrid::KexoLibGrid(std::uint16_t port, std::vector<std::uint32_t> interfaces, IndicationHandler onIndication)
    : port_(port), onIndication_(std::move(onIndication)) {
    platform::StartSockets();
    const std::uint32_t group = GridGroupAddress();
    for (std::uint32_t address : interfaces) {
        const bool known = std::any_of(listeners_.begin(), listeners_.end(),
                                       [&](const auto& l) { return l->address == address; });
        if (known) continue;
        auto l = std::make_unique<Listener>();
        l->address = address;
        int error = 0;
        l->group = platform::UdpSocket::OpenGroupReceiver(group, address, port, error);
        if (!l->group.valid()) Trace("Grid: cannot join the group on %s port %u (error %d)\n", address, port, error);
        l->sender = platform::UdpSocket::OpenGroupSender(
            address, IsLoopback(address) ? kLoopbackTimeToLive : kTimeToLive, error);
        if (!l->sender.valid()) Trace("Grid: cannot send from %s (port %u, error %d)\n", address, port, error);
        l->ready = l->sender.valid();
        listeners_.push_back(std::move(l));
    }
    // Threads start only after every listener is in the vector, so listeners_ never changes while
    // any thread runs.
    for (auto& l : listeners_) {
        // The thread captures this and a raw listener pointer, which is why the destructor must
        // join before anything is freed.
        if (l->group.valid() || l->sender.valid()) l->thread = std::thread([this, raw = l.get()] { Listen(*raw); });
    }
}

// Each listener checks stopping_ at least every 100 ms and between datagrams, so the joins return
// soon after the flag is set; the sockets close only afterwards, when listeners_ is cleared.
KexoLibGrid::~KexoLibGrid() {
    stopping_.store(true);
    for (auto& l : listeners_) {
        if (l->thread.joinable()) l->thread.join();
    }
    listeners_.clear();
    platform::StopSockets();
}

std::vector<std::uint32_t> KexoLibGrid::Interfaces() const {
    std::vector<std::uint32_t> out;
    for (const auto& l : listeners_) out.push_back(l->address);
    return out;
}

int KexoLibGrid::ReadyListeners() const {
    int n = 0;
    for (const auto& l : listeners_) n += l->ready ? 1 : 0;
    return n;
}

// Always to the group address on this grid's port; returns false without sending when the
// listener's sender is not open.
bool KexoLibGrid::SendOn(const Listener& listener, ByteRange datagram) const {
    if (!listener.ready) return false;
    return listener.sender.SendTo(platform::UdpEndpoint{GridGroupAddress(), port_}, datagram);
}

int KexoLibGrid::Probe() {
    int sent = 0;
    for (const auto& l : listeners_) sent += SendOn(*l, ByteRange(kProbe)) ? 1 : 0;
    return sent;
}

// The size is checked before framing, and the same framed datagram goes out on every listener.
int KexoLibGrid::SendToAll(ByteRange record) {
    if (record.size() > kGridMaxRequestBytes) return 0;
    const std::vector<std::uint8_t> datagram = BuildGridDatagram(record);
    int sent = 0;
    for (const auto& l : listeners_) sent += SendOn(*l, datagram) ? 1 : 0;
    return sent;
}

// Takes a slot, waiting up to kSlotWaitMs, then sends a separate request on each ready listener
// carrying that listener's own address. When nothing could be sent, the slot is released at once
// instead of waiting out the time-out; a negative timeoutMs becomes kDefaultRequestTimeoutMs.
std::optional<std::vector<std::uint8_t>> KexoLibGrid::Request(ByteRange record, int timeoutMs) {
    if (record.size() > kGridMaxRequestBytes) return std::nullopt;
    const std::int32_t number = TakeRequestNumber();
    const std::optional<std::size_t> slot = pending_.Reserve(number, kSlotWaitMs);
    if (!slot) {
        TransportTrace("Grid: no free request slot\n");
        return std::nullopt;
    }
    int sent = 0;
    for (const auto& l : listeners_) {
        if (!l->ready) continue;
        sent += SendOn(*l, BuildGridRequest(number, l->address, record)) ? 1 : 0;
    }
    if (sent == 0) {
        pending_.Release(*slot);
        return std::nullopt;
    }
    return pending_.Wait(*slot, timeoutMs < 0 ? kDefaultRequestTimeoutMs : timeoutMs);
}

// Runs on the listener's thread. A reply is read against this listener's address, so an answer
// echoing another interface is dropped, and pending_ keeps only the first completion for a number.
void KexoLibGrid::Handle(Listener& listener, ByteRange datagram, const platform::UdpEndpoint& from) {
    switch (ClassifyGridDatagram(datagram)) {
        case GridDatagramKind::Announcement:
            if (const auto a = ReadGridAnnouncement(datagram)) {
                if (nodes_.Update(from, *a)) SendOn(listener, ByteRange(kPing));
            }
            break;
        case GridDatagramKind::Reply:
            if (const auto r = ReadGridReply(datagram, listener.address)) pending_.Complete(r->requestNumber, r->answer);
            break;
        case GridDatagramKind::Indication:
            if (onIndication_) onIndication_(GridDatagramRecord(datagram), from);
            break;
        default:
            break;  // probes and requests of other clients, our own loop-back, anything damaged
    }
}

// Each thread starts and stops the socket layer for itself. Any exception ends the thread with a
// trace instead of terminating the process.
void KexoLibGrid::Listen(Listener& listener) {
    platform::StartSockets();
    try {
        SendOn(listener, ByteRange(kProbe));
        std::vector<std::uint8_t> buffer(kGridMaxDatagram);
        // The index returned by WaitAnyReadable refers to this array: 0 for the group socket, 1
        // for the sender.
        const platform::UdpSocket* sockets[2] = {&listener.group, &listener.sender};
        int emptyReads = 0;
        bool failed = false;
        while (!failed && !stopping_.load(std::memory_order_relaxed)) {
            const int which = platform::WaitAnyReadable(sockets, kListenStepMs);
            // -1 means the wait ran out, so the loop goes back to test stopping_; any other
            // negative value is a failure that ends the thread.
            if (which == -1) continue;
            if (which < 0) {
                Trace("Grid: listening on %s port %u failed (%d)\n", listener.address, port_, which);
                break;
            }
            // Everything waiting on that socket, then back to the wait.
            for (int drained = 0; drained < 64 && !stopping_.load(std::memory_order_relaxed); ++drained) {
                std::size_t size = 0;
                platform::UdpEndpoint from;
                const platform::UdpReceive got = sockets[which]->Receive(buffer, size, from);
                if (got == platform::UdpReceive::Nothing) break;
                if (got == platform::UdpReceive::Failed) {
                    // Receive gives no error code, so 0 is traced.
                    Trace("Grid: receiving on %s port %u failed (%d)\n", listener.address, port_, 0);
                    failed = true;
                    break;
                }
                // Datagrams shorter than 8 bytes are skipped without classification.
                if (size < 8) {
                    if (++emptyReads >= kEmptyReadsBeforePause) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        emptyReads = 0;
                    }
                    continue;
                }
                emptyReads = 0;
                Handle(listener, ByteRange(buffer.data(), size), from);
            }
        }
    } catch (const std::exception& e) {
        TransportTrace("Grid: listener stopped: ");
        TransportTrace(e.what());
        TransportTrace("\n");
    } catch (...) {
        TransportTrace("Grid: listener stopped\n");
    }
    platform::StopSockets();
}

// Lookup and construction both happen under the list lock, so two threads asking for a new port
// get the same grid. The grid has no indication handler, so indications on it are dropped.
KexoLibGrid& GridForPort(std::uint16_t port) {
    GridList& list = Grids();
    base::MutexLock hold(list.lock);
    for (auto& g : list.grids) {
        if (g->port() == port) return *g;
    }
    list.grids.push_back(std::make_unique<KexoLibGrid>(port, LoadDiscoveryInterfaces()));
    return *list.grids.back();
}

int ProbeGrid(std::uint16_t port) { return GridForPort(port).Probe(); }

// Ports above 65535 give nullopt. For port 0 or below, the grid pointers are copied under the lock
// and the nodes are counted outside it: with grids holding 2 and 3 nodes, i = 3 gives node 1 of
// the second grid.
std::optional<KexoLibGridNode> GridNode(int port, std::size_t i) {
    if (port > 0xFFFF) return std::nullopt;
    if (port > 0) return GridForPort(static_cast<std::uint16_t>(port)).Node(i);
    std::vector<KexoLibGrid*> grids;
    {
        GridList& list = Grids();
        base::MutexLock hold(list.lock);
        for (auto& g : list.grids) grids.push_back(g.get());
    }
    for (KexoLibGrid* g : grids) {  // grids are never destroyed, so the pointers stay good
        const std::size_t n = g->NodeCount();
        if (i < n) return g->Node(i);
        i -= n;
    }
    return std::nullopt;
}

}  // namespace net
