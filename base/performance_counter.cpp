/*
 * Times activities per named counter. StartActivity and EndActivity bracket each activity, and
 * under the counter's mutex they keep the count, total ticks, peak concurrency, return-state
 * tallies and the slowest and latest "interesting" activity with their evidence. Running
 * activities are referenced from a few slots so WriteStatistics can report their evidence and flow
 * while they are still open. Counters are entered by pointer into a process-wide multimap that
 * ForEachCounter walks. Ticks come from a replaceable source, which is the steady clock in
 * milliseconds by default.
 */
#include "base/performance_counter.h"

#include "base/clock_calendar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "base/no_destructor.h"
#include "platform/clock.h"

namespace base {
namespace {

// Milliseconds truncated to 32 bits wrap after 2^32 ms, about 49.7 days. Unsigned subtraction of
// two readings still gives the right elapsed time across one wrap.
std::uint32_t SteadyTicks() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Atomic so that a test can swap the source while other threads are reading ticks.
std::atomic<VtsPerformanceCounter::TickSource> g_tickSource{&SteadyTicks};

CalendarRecord Now() { return LocalNowCalendar(); }

struct CounterMap {
    std::mutex lock;
    // A multimap, so counters sharing a name are all kept, and they are visited in name order.
    std::multimap<std::string, VtsPerformanceCounter*> byName;
};

CounterMap& Counters() {
    static NoDestructor<CounterMap> map;  // counters end with the process
    return *map;
}

}  // namespace

// An empty name becomes "Unnamed." plus the object's address, which keeps unnamed counters apart.
// Other names are cut to kNameCapacity - 1 characters and terminated.
VtsPerformanceCounter::VtsPerformanceCounter(std::string_view name) {
    busyChangeTime_ = Now();
    if (name.empty()) {
        std::snprintf(name_, sizeof name_, "Unnamed.%p", static_cast<void*>(this));
    } else {
        const std::size_t n = std::min(name.size(), kNameCapacity - 1);
        name.copy(name_, n);
        name_[n] = '\0';
    }
}

// Passing null restores the steady-clock source.
void VtsPerformanceCounter::SetTickSourceForTest(TickSource source) { g_tickSource = source ? source : &SteadyTicks; }

std::uint32_t VtsPerformanceCounter::Ticks() { return g_tickSource.load()(); }

// Resets the activity's own state before counting it, so a reused activity object carries nothing
// over from its previous run.
void VtsPerformanceCounter::StartActivity(VtsPerformanceActivity& a) {
    a.startTicks_ = Ticks();
    a.returnState_ = 0;
    a.evidence_.clear();
    a.flow_.fill(0);
    a.flowPosition_ = 0;
    a.counter_ = this;

    std::lock_guard<std::mutex> g(lock_);
    // fetch_add returns the old value, so now includes this activity. Only the step from 0 to 1
    // marks the counter as becoming busy.
    const std::int32_t now = active_.fetch_add(1) + 1;
    if (now == 1) busyChangeTime_ = Now();
    if (now > maxActive_) {
        maxActive_ = now;
        maxActiveTime_ = Now();
    }
    // The first three slots are claimed by compare-exchange from null, so concurrent starts never
    // take the same slot.
    for (int i = 0; i < 3; ++i) {
        VtsPerformanceActivity* expected = nullptr;
        if (slots_[static_cast<std::size_t>(i)].compare_exchange_strong(expected, &a)) return;
    }
    // With all three taken, the extra slot is overwritten only when the tick count leaves
    // remainder 1 on division by 7, so it holds an occasional sample of the overflow.
    if (Ticks() % 7 == 1) slots_[3].store(&a);
}

void VtsPerformanceCounter::EndActivity(VtsPerformanceActivity& a) {
    a.counter_ = nullptr;
    std::lock_guard<std::mutex> g(lock_);
    // Clears every slot that still points at this activity. The compare-exchange leaves slots
    // holding other activities alone.
    for (auto& slot : slots_) {
        VtsPerformanceActivity* expected = &a;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // An activity marked disabled adds no elapsed time, count or return state.
    if (a.returnState_ == VtsPerformanceActivity::kDisabled) return;

    // The unsigned difference stays right across a wrap: a start of 4294967290 and a current
    // reading of 5 give 11.
    const std::uint32_t elapsed = Ticks() - a.startTicks_;
    const std::int32_t previousCount = count_.load(std::memory_order_relaxed);
    // The average before this activity is kept so the new average can be compared with it below.
    const std::uint32_t previousAverage = previousCount > 0 ? ticks_ / static_cast<std::uint32_t>(previousCount) : 0;
    ticks_ += elapsed;
    count_ += 1;
    // Return states outside 0 to kReturnStates - 1 are tallied as state 0.
    const int state = (a.returnState_ < 0 || a.returnState_ >= kReturnStates) ? 0 : a.returnState_;
    returnStates_[static_cast<std::size_t>(state)] += 1;
    if (active_.fetch_sub(1) - 1 == 0) busyChangeTime_ = Now();

    // The >= lets a tie replace the earlier slowest, so the latest equally slow activity wins. An
    // elapsed time of 0 never counts as slowest.
    if (elapsed != 0 && elapsed >= slowestTicks_) {
        slowestTicks_ = elapsed;
        slowestTime_ = Now();
        slowestEvidence_ = a.evidence_;
    } else if (count_ > 1) {
        const std::uint32_t average = ticks_ / static_cast<std::uint32_t>(count_);
        if (average > 0 && average >= previousAverage) {
            interestingTime_ = Now();
            interestingTicks_ = elapsed;
            interestingEvidence_ = a.evidence_;
        }
    }
}

// Walks the ring newest first. With k = 1 it reads the entry just before flowPosition_, and adding
// kFlowSteps keeps the index non-negative, so position 0 wraps to kFlowSteps - 1. Zero entries are
// skipped and the rest are joined by single spaces.
std::string VtsPerformanceActivity::FlowText() const {
    std::string text;
    for (int k = 1; k <= kFlowSteps; ++k) {
        const int i = (flowPosition_ - k + kFlowSteps) % kFlowSteps;
        const std::uint32_t v = flow_[static_cast<std::size_t>(i)];
        if (v == 0) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(v);
    }
    return text;
}

std::int32_t VtsPerformanceCounter::maxActive() const {
    std::lock_guard<std::mutex> g(lock_);
    return maxActive_;
}

std::int32_t VtsPerformanceCounter::returnState(int i) const {
    std::lock_guard<std::mutex> g(lock_);
    // An index outside the tally gives 0.
    return (i >= 0 && i < kReturnStates) ? returnStates_[static_cast<std::size_t>(i)] : 0;
}

std::uint32_t VtsPerformanceCounter::slowestTicks() const {
    std::lock_guard<std::mutex> g(lock_);
    return slowestTicks_;
}

std::string VtsPerformanceCounter::slowestEvidence() const {
    std::lock_guard<std::mutex> g(lock_);
    return slowestEvidence_;
}

std::uint32_t VtsPerformanceCounter::interestingTicks() const {
    std::lock_guard<std::mutex> g(lock_);
    return interestingTicks_;
}

std::string VtsPerformanceCounter::interestingEvidence() const {
    std::lock_guard<std::mutex> g(lock_);
    return interestingEvidence_;
}

// The whole snapshot is taken under the counter's lock. Because EndActivity clears a slot under
// the same lock, each slot read here names an activity that has not yet ended.
void VtsPerformanceCounter::WriteStatistics(CounterRecordWriter& record) const {
    std::lock_guard<std::mutex> g(lock_);
    record.AddString(110, name_);
    record.AddInt(111, count_.load());
    record.AddInt(112, static_cast<std::int32_t>(ticks_.load()));
    record.AddInt(113, maxActive_);
    record.AddInt(114, active_.load());
    record.AddDateTime(115, maxActiveTime_);
    record.AddInt(120, static_cast<std::int32_t>(slowestTicks_));
    record.AddDateTime(121, slowestTime_);
    record.AddString(122, slowestEvidence_);
    record.AddInt(130, static_cast<std::int32_t>(interestingTicks_));
    record.AddDateTime(131, interestingTime_);
    record.AddString(132, interestingEvidence_);
    for (int i = 0; i < kReturnStates; ++i) record.AddInt(150 + static_cast<std::uint32_t>(i), returnStates_[static_cast<std::size_t>(i)]);
    // The user counters are written as 64-bit values, unlike the 32-bit statistics above.
    for (int i = 0; i < kUserCounters; ++i) record.AddInt64(160 + static_cast<std::uint32_t>(i), userCounter(i));
    for (int i = 0; i < kSlots; ++i) {
        const VtsPerformanceActivity* a = slots_[static_cast<std::size_t>(i)].load();
        if (a == nullptr) continue;
        if (!a->evidence().empty()) record.AddString(4000 + static_cast<std::uint32_t>(i), a->evidence());
        const std::string flow = a->FlowText();
        if (!flow.empty()) record.AddString(4100 + static_cast<std::uint32_t>(i), flow);
    }
}

// Stores the pointer, not a copy, so the counter must outlive its entry. Entering the same counter
// twice makes two entries.
void EnterCounter(VtsPerformanceCounter& counter) {
    CounterMap& m = Counters();
    std::lock_guard<std::mutex> g(m.lock);
    m.byName.emplace(counter.name(), &counter);
}

// Pointers are gathered under the map lock and visited after it is released, so visit may call
// EnterCounter without deadlocking on the non-recursive mutex.
void ForEachCounter(void (*visit)(VtsPerformanceCounter&, void*), void* context) {
    std::vector<VtsPerformanceCounter*> all;
    {
        CounterMap& m = Counters();
        std::lock_guard<std::mutex> g(m.lock);
        for (auto& [name, c] : m.byName) all.push_back(c);
    }
    for (auto* c : all) visit(*c, context);
}

VtsPerformanceCounter& AllOthersCounter() {
    static NoDestructor<VtsPerformanceCounter> counter("AllOthers");
    // The comma expression enters the counter once, on the first call, under the same thread-safe
    // static initialisation as the counter itself.
    static const bool entered = (EnterCounter(*counter), true);
    (void)entered;
    return *counter;
}

}  // namespace base
