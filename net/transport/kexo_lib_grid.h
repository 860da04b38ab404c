// KexoLibGrid: local-network discovery and requests over UDP multicast on one port.
//
// A grid listens on one UDP port through each discovery interface (net/transport/discovery_interfaces.h: the
// "DiscoveryInterfaces" setting, by default every IPv4 address of this machine but 127.0.0.0/8), joined to the
// group 239.192.6.99 there. Each listener has its own thread. It asks who is there ("KEXOIDQY"), keeps the
// servers that announce themselves ("IDRP") as nodes, and can send a request record to the group and wait for
// the first matching reply ("QRYR" / "QRPL"); see grid_datagrams.h for the bytes. Datagrams to the group leave
// only through the listed interfaces, with a time-to-live of 1 on a loopback interface and 5 elsewhere.
//
// Port 8310 lists the servers near you (nearby_servers.h); port 8209 carries the requests of the grid host
// (KexoLibHost::GridHost, chosen by the server override "grid").
//
// The add-in's grids (GridForPort) are made on first use, one per port, and live as long as the process; a grid
// constructed directly (tests, tools) stops and joins its listener threads when destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "net/byte_range.h"
#include "net/transport/grid_state.h"
#include "platform/udp_socket.h"

namespace net {

class KexoLibGrid {
public:
    static constexpr std::uint16_t kDiscoveryPort = 8310;
    static constexpr std::uint16_t kRequestPort = 8209;
    static constexpr int kDefaultRequestTimeoutMs = 30000;  // a request's time-out when the caller gives none
    static constexpr int kSlotWaitMs = 2000;                // a request waits this long for a free slot
    static constexpr int kLoopbackTimeToLive = 1;
    static constexpr int kTimeToLive = 5;

    // Called on a listener thread with the record of each "RIND" datagram (bounded by the datagram).
    using IndicationHandler = std::function<void(ByteRange record, const platform::UdpEndpoint& from)>;

    // A grid on the port that listens through the interfaces with these addresses (network order; each once).
    // The listeners start at once and each sends a probe.
    KexoLibGrid(std::uint16_t port, std::vector<std::uint32_t> interfaces, IndicationHandler onIndication = {});
    ~KexoLibGrid();
    KexoLibGrid(const KexoLibGrid&) = delete;
    KexoLibGrid& operator=(const KexoLibGrid&) = delete;

    // Sends "KEXOIDQY" to the group on every ready listener; the number of listeners it was sent on.
    int Probe();
    // Sends "KEXO" and the record to the group on every ready listener; the number of listeners it was sent
    // on (0 for a record over 8000 bytes).
    int SendToAll(ByteRange record);
    // Sends the record as a "QRYR" on every ready listener and waits for the first "QRPL" with its request
    // number, at most timeoutMs (negative: 30,000). The answer record, or nullopt: a record over 8000 bytes,
    // no free slot within 2 s, nothing sent, or no answer in time.
    std::optional<std::vector<std::uint8_t>> Request(ByteRange record, int timeoutMs);

    std::optional<KexoLibGridNode> Node(std::size_t i) const { return nodes_.Node(i); }
    std::vector<KexoLibGridNode> Nodes() const { return nodes_.Nodes(); }
    std::size_t NodeCount() const { return nodes_.size(); }

    std::uint16_t port() const { return port_; }
    // The listeners' addresses (network order), in the order given.
    std::vector<std::uint32_t> Interfaces() const;
    // How many listeners can send (their sockets opened).
    int ReadyListeners() const;

private:
    struct Listener;
    void Listen(Listener& listener);
    void Handle(Listener& listener, ByteRange datagram, const platform::UdpEndpoint& from);
    bool SendOn(const Listener& listener, ByteRange datagram) const;

    const std::uint16_t port_;
    const IndicationHandler onIndication_;
    std::vector<std::unique_ptr<Listener>> listeners_;  // fixed after construction
    GridNodeTable nodes_;
    GridPendingRequests pending_;
    std::atomic<bool> stopping_{false};
};

// The add-in's grid for the port, made on first use (listening on LoadDiscoveryInterfaces()) and kept for the
// life of the process.
KexoLibGrid& GridForPort(std::uint16_t port);
// Probes on the port's grid (made when needed); the number of listeners the probe went out on.
int ProbeGrid(std::uint16_t port);
// The i-th node of the port's grid; for a port of 0 or below, the i-th node over every grid made so far, in
// the order the grids were made.
std::optional<KexoLibGridNode> GridNode(int port, std::size_t i);

}  // namespace net
