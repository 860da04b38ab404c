/*
 * Tests the node table and the pending-request slots directly, with plain numbers as sender
 * addresses and fixed time points where timing matters. The node tests check the three-part key,
 * the order of first announcement and the size cap. The slot tests check that answers reach only
 * their own request, that Wait frees its slot, and that a blocked Reserve or Wait wakes when
 * another thread frees a slot or completes a request.
 */
#include "net/transport/grid_state.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

// The address is a plain number, not a real address: only equality matters to the table.
platform::UdpEndpoint Sender(std::uint32_t address, std::uint16_t port) { return {address, port}; }

// Text 4 and value 2 are fixed, so only the key fields, the mode and text 2 vary between
// announcements.
GridAnnouncement Announce(std::string name, std::string instance, std::int32_t mode, std::string text2 = "t2") {
    GridAnnouncement a;
    a.name = std::move(name);
    a.instance = std::move(instance);
    a.mode = mode;
    a.text2 = std::move(text2);
    a.text4 = "t4";
    a.value2 = 3;
    return a;
}

ByteRange B(const std::string& s) { return AsBytes(s); }

TEST(GridNodeTable, SameSenderNameAndInstanceUpdateOneNode) {
    GridNodeTable table;
    const auto t0 = Clock::now();
    EXPECT_TRUE(table.Update(Sender(1, 8209), Announce("Server", "1", 3), t0));
    // Same keys one second later, so Update returns false and the mode, text 2 and lastHeard
    // change in place.
    EXPECT_FALSE(table.Update(Sender(1, 8209), Announce("Server", "1", 2, "changed"), t0 + std::chrono::seconds(1)));
    ASSERT_EQ(table.size(), 1u);
    const auto n = table.Node(0);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->mode, 2);
    EXPECT_EQ(n->text2, "changed");
    // An update leaves interval at its default.
    EXPECT_EQ(n->interval, 2000);
    EXPECT_EQ(n->lastHeard, t0 + std::chrono::seconds(1));

    // Any of the three keys different: another node, in the order first heard.
    EXPECT_TRUE(table.Update(Sender(2, 8209), Announce("Server", "1", 3)));
    EXPECT_TRUE(table.Update(Sender(1, 8210), Announce("Server", "1", 3)));
    EXPECT_TRUE(table.Update(Sender(1, 8209), Announce("Other", "1", 3)));
    EXPECT_TRUE(table.Update(Sender(1, 8209), Announce("Server", "2", 3)));
    const auto all = table.Nodes();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].sender.addressNetOrder, 2u);
    EXPECT_EQ(all[4].instance, "2");
    // There are 5 nodes, so index 5 is past the end.
    EXPECT_FALSE(table.Node(5));
}

TEST(GridNodeTable, GrowthIsBounded) {
    GridNodeTable table;
    for (std::size_t i = 0; i < GridNodeTable::kMaxNodes + 10; ++i)
        table.Update(Sender(1, 1), Announce("n" + std::to_string(i), "1", 0));
    EXPECT_EQ(table.size(), GridNodeTable::kMaxNodes);
}

TEST(KexoLibGridNode, ModeFlagsAndAddress) {
    struct Case {
        std::int32_t mode;
        bool grid, automatic;
    } cases[] = {{0, false, false}, {2, true, true}, {3, false, true}, {1, false, false}, {6, true, true}, {7, false, true}};
    for (const auto& c : cases) {
        KexoLibGridNode n;
        n.mode = c.mode;
        EXPECT_EQ(n.IsGrid(), c.grid) << c.mode;
        EXPECT_EQ(n.IsAutomatic(), c.automatic) << c.mode;
    }
    KexoLibGridNode n;
    const unsigned char bytes[4] = {192, 168, 5, 20};
    std::memcpy(&n.sender.addressNetOrder, bytes, 4);
    EXPECT_EQ(n.AddressText(), "192.168.5.20");
    n.lastHeard = Clock::now();
    // The limit is 3 × 2000 = 6000 ms and is inclusive: 6000 ms is alive, 6001 ms is not.
    EXPECT_TRUE(n.IsAlive(n.lastHeard + std::chrono::milliseconds(6000)));
    EXPECT_FALSE(n.IsAlive(n.lastHeard + std::chrono::milliseconds(6001)));
}

TEST(GridPendingRequests, AnswersReachTheirSlotOnly) {
    GridPendingRequests pending;
    const auto a = pending.Reserve(11, 0);
    // A wait of 0 still succeeds while free slots remain.
    const auto b = pending.Reserve(12, 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_FALSE(pending.Complete(99, B("unknown")));  // no request with that number: ignored
    EXPECT_FALSE(pending.Complete(0, B("free slot")));
    EXPECT_TRUE(pending.Complete(12, B("for twelve")));
    // Complete also returns false for a request that was already answered.
    EXPECT_FALSE(pending.Complete(12, B("again")));  // the first answer counts
    const auto answer = pending.Wait(*b, 10000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(std::string(answer->begin(), answer->end()), "for twelve");
    EXPECT_EQ(pending.busy(), 1u);
    // A's answer never came: Wait with timeout 0 fails and frees the slot.
    EXPECT_FALSE(pending.Wait(*a, 0));  // time-out: no answer, the slot is free again
    EXPECT_EQ(pending.busy(), 0u);
    // After Wait freed the slot, a late answer finds no request.
    EXPECT_FALSE(pending.Complete(11, B("late")));
    EXPECT_FALSE(pending.Reserve(0, 0));
}

TEST(GridPendingRequests, AnAnswerWakesItsWaiter) {
    GridPendingRequests pending;
    const auto slot = pending.Reserve(5, 0);
    ASSERT_TRUE(slot);
    auto waiter = std::async(std::launch::async, [&] { return pending.Wait(*slot, 60000); });
    // Complete may run before or after the waiter starts; Wait finds the stored answer in either
    // case.
    EXPECT_TRUE(pending.Complete(5, B("five")));
    const auto answer = waiter.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(std::string(answer->begin(), answer->end()), "five");
}

TEST(GridPendingRequests, AThirtyFirstRequestWaitsForAFreeSlot) {
    GridPendingRequests pending;
    std::vector<std::size_t> slots;
    for (std::int32_t n = 1; n <= 30; ++n) {
        const auto s = pending.Reserve(n, 0);
        ASSERT_TRUE(s) << n;
        slots.push_back(*s);
    }
    // With all 30 slots busy, a wait of 0 fails at once.
    EXPECT_FALSE(pending.Reserve(31, 0));  // all busy, no wait
    // Waiting: it gets the slot that is freed while it waits (or just before it starts to).
    auto thirtyFirst = std::async(std::launch::async, [&] { return pending.Reserve(31, 60000); });
    pending.Release(slots[7]);
    const auto got = thirtyFirst.get();
    ASSERT_TRUE(got);
    // The freed slot is the only free one, so the waiting Reserve must land on that index.
    EXPECT_EQ(*got, slots[7]);
    // The freed slot is busy again, so the count is back to 30.
    EXPECT_EQ(pending.busy(), 30u);
}

}  // namespace
}  // namespace net
