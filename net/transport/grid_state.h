// What a discovery grid keeps, without sockets: the servers heard (KexoLibGridNode) and the requests waiting
// for their replies. Both are shared between the grid's listener threads, which write them, and the callers,
// which read nodes and wait for replies; each has its own lock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "net/byte_range.h"
#include "net/transport/grid_datagrams.h"
#include "platform/udp_socket.h"

namespace net {

// One server that announced itself, as callers see it (a copy: the grid keeps updating its own).
struct KexoLibGridNode {
    static constexpr int kInterval = 2000;

    platform::UdpEndpoint sender;  // where the announcement came from
    std::string name;              // field 6, at most 255 characters: the server's description
    std::string text2;             // field 7
    std::string instance;          // field 11
    std::string text4;             // field 20
    std::int32_t mode = 0;         // field 22
    std::int32_t value2 = 0;       // field 23
    int interval = kInterval;
    std::chrono::steady_clock::time_point lastHeard{};

    // A grid server (mode & 3 == 2): it takes grid requests.
    bool IsGrid() const { return (mode & 3) == 2; }
    // Available without configuration (mode bit 1).
    bool IsAutomatic() const { return (mode & 2) != 0; }
    // Heard within the last three intervals.
    bool IsAlive(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const {
        return now - lastHeard <= std::chrono::milliseconds(3 * interval);
    }
    // The sender's IPv4 address as "%ld.%ld.%ld.%ld".
    std::string AddressText() const { return Ipv4Text(sender.addressNetOrder); }
};

// The servers heard, in the order of their first announcement. Never shrinks.
class GridNodeTable {
public:
    // The most nodes kept: a flood of made-up announcements must not grow memory without end.
    static constexpr std::size_t kMaxNodes = 1024;

    // Finds the node with the same sender, name and instance and updates its text 2, text 4, mode and value 2,
    // or appends a new one. True when a node was added.
    bool Update(const platform::UdpEndpoint& sender, const GridAnnouncement& a,
                std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    std::optional<KexoLibGridNode> Node(std::size_t i) const;
    std::vector<KexoLibGridNode> Nodes() const;
    std::size_t size() const;

private:
    mutable base::Mutex lock_;
    std::vector<KexoLibGridNode> nodes_ GUARDED_BY(lock_);
};

// The requests waiting for replies: kSlots slots, each free (number 0) or holding a request number, whether it
// was answered, and the answer.
class GridPendingRequests {
public:
    static constexpr std::size_t kSlots = 30;
    static constexpr int kWaitStepMs = 10;

    // Claims a free slot for the request number, waiting at most waitMs for one to be freed. The slot's index,
    // or nullopt when none became free in time (or number is 0).
    std::optional<std::size_t> Reserve(std::int32_t number, int waitMs);
    // Stores the answer in the slot that holds the number and wakes its waiter. False when no slot holds it
    // (an unknown or finished request, or one already answered).
    bool Complete(std::int32_t number, ByteRange answer);
    // Waits until the slot is answered or timeoutMs has passed, in steps of kWaitStepMs; frees the slot either
    // way. The answer, or nullopt on time-out.
    std::optional<std::vector<std::uint8_t>> Wait(std::size_t slot, int timeoutMs);
    // Frees a slot without waiting (a request that could not be sent).
    void Release(std::size_t slot);
    std::size_t busy() const;

private:
    struct Slot {
        std::int32_t number = 0;
        bool answered = false;
        std::vector<std::uint8_t> answer;
    };
    void FreeLocked(std::size_t slot) REQUIRES(lock_);

    mutable base::Mutex lock_;
    base::CondVar answered_;  // a slot was answered
    base::CondVar freed_;     // a slot became free
    std::array<Slot, kSlots> slots_ GUARDED_BY(lock_);
};

}  // namespace net
