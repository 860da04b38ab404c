/*
 * Keeps the discovery grid's shared state behind two separate mutexes. Listener threads feed the
 * node table through Update, and callers read copies through Node and Nodes. A request runs
 * Reserve, then a reply's Complete, then Wait, or Release when sending fails. Freeing a slot wakes
 * Reserve callers blocked on freed_, and Complete wakes Wait callers blocked on answered_.
 */
#include "net/transport/grid_state.h"

namespace net {

bool GridNodeTable::Update(const platform::UdpEndpoint& sender, const GridAnnouncement& a,
                           std::chrono::steady_clock::time_point now) {
    base::MutexLock hold(lock_);
    for (KexoLibGridNode& n : nodes_) {
        // A node is identified by all three of sender, name and instance. An update never changes
        // interval, so it keeps the default of 2000.
        if (n.sender == sender && n.name == a.name && n.instance == a.instance) {
            n.text2 = a.text2;
            n.text4 = a.text4;
            n.mode = a.mode;
            n.value2 = a.value2;
            n.lastHeard = now;
            return false;
        }
    }
    // The lookup runs first, so a full table still refreshes known nodes and only drops new ones.
    if (nodes_.size() >= kMaxNodes) return false;
    KexoLibGridNode n;
    n.sender = sender;
    n.name = a.name;
    n.text2 = a.text2;
    n.instance = a.instance;
    n.text4 = a.text4;
    n.mode = a.mode;
    n.value2 = a.value2;
    n.lastHeard = now;
    nodes_.push_back(std::move(n));
    return true;
}

std::optional<KexoLibGridNode> GridNodeTable::Node(std::size_t i) const {
    base::MutexLock hold(lock_);
    if (i >= nodes_.size()) return std::nullopt;
    // A copy is returned, so the caller reads it without holding the lock.
    return nodes_[i];
}

std::vector<KexoLibGridNode> GridNodeTable::Nodes() const {
    base::MutexLock hold(lock_);
    return nodes_;
}

std::size_t GridNodeTable::size() const {
    base::MutexLock hold(lock_);
    return nodes_.size();
}

std::optional<std::size_t> GridPendingRequests::Reserve(std::int32_t number, int waitMs) {
    // 0 marks a free slot, so it cannot serve as a request number.
    if (number == 0) return std::nullopt;
    // The deadline is fixed before locking, and a negative wait counts as 0. The scan takes the
    // lowest free index.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    base::MutexLock hold(lock_);
    for (;;) {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].number == 0) {
                slots_[i] = Slot{number, false, {}};
                return i;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // The scan runs again after each wake, because another Reserve may claim the freed slot
        // first.
        freed_.WaitUntil(lock_, deadline);
    }
}

bool GridPendingRequests::Complete(std::int32_t number, ByteRange answer) {
    if (number == 0) return false;
    base::MutexLock hold(lock_);
    for (Slot& s : slots_) {
        // Skipping answered slots keeps the first answer: a second Complete for the same number
        // returns false.
        if (s.number == number && !s.answered) {
            // The bytes are copied, so the slot keeps the answer after the caller's buffer is
            // gone.
            s.answer.assign(answer.begin(), answer.end());
            s.answered = true;
            answered_.NotifyAll();
            return true;
        }
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> GridPendingRequests::Wait(std::size_t slot, int timeoutMs) {
    if (slot >= kSlots) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    base::MutexLock hold(lock_);
    for (;;) {
        // The answer is checked before the deadline, so a timeout of 0 still collects an answer
        // already stored.
        if (slots_[slot].answered) {
            std::vector<std::uint8_t> answer = std::move(slots_[slot].answer);
            FreeLocked(slot);
            return answer;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            FreeLocked(slot);
            return std::nullopt;
        }
        // The wait lasts at most kWaitStepMs before the answer and the deadline are checked again.
        const auto step = std::min(deadline, now + std::chrono::milliseconds(kWaitStepMs));
        answered_.WaitUntil(lock_, step);
    }
}

void GridPendingRequests::Release(std::size_t slot) {
    if (slot >= kSlots) return;
    base::MutexLock hold(lock_);
    FreeLocked(slot);
}

void GridPendingRequests::FreeLocked(std::size_t slot) {
    slots_[slot] = Slot{};
    // Wakes Reserve callers waiting for a free slot.
    freed_.NotifyAll();
}

std::size_t GridPendingRequests::busy() const {
    base::MutexLock hold(lock_);
    std::size_t n = 0;
    // Slots that were answered but not yet collected count as busy.
    for (const Slot& s : slots_) n += s.number != 0 ? 1 : 0;
    return n;
}

}  // namespace net
