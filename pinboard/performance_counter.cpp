/*
 * Keeps timing statistics per pinboard. Each VtsPerformanceCounter accumulates activity counts,
 * elapsed ticks, peak concurrency, the slowest and the latest "interesting" activity, and
 * return-state tallies, all guarded by its own mutex. An activity is bracketed by StartActivity
 * and EndActivity on the same counter; StartActivity resets it and may park it in a slot, so
 * WriteStatistics can report the evidence and flow of activities still in flight. Counters are
 * entered into a process-wide, name-keyed multimap that ForEachCounter walks and
 * QueryPinboardPerformance uses to answer by pinboard name or by rank of total ticks. Ticks come
 * from a replaceable function, which defaults to steady-clock milliseconds.
 */
#include "pinboard/performance_counter.h"

#include "base/clock_calendar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "addin/no_destructor.h"
#include "net/kexo_client.h"
#include "pinboard/pinboard_definition.h"
#include "platform/clock.h"

namespace pinboard {
namespace {

std::uint32_t SteadyTicks() {
    using namespace std::chrono;
    // Truncated to 32 bits, so the value wraps about every 49.7 days; the unsigned subtraction in
    // EndActivity still gives the right elapsed time across one wrap.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Atomic so a test can swap the source while other threads are reading ticks.
std::atomic<VtsPerformanceCounter::TickSource> g_tickSource{&SteadyTicks};

base::CalendarRecord Now() { return base::LocalNowCalendar(); }

// Compares ASCII letters only, case-insensitively, by adding 32 to upper-case letters; strings of
// different lengths fail at once.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A multimap, so several counters may share one name.
struct CounterMap {
    std::mutex lock;
    std::multimap<std::string, VtsPerformanceCounter*> byName;
};

CounterMap& Counters() {
    static addin::NoDestructor<CounterMap> map;  // counters end with the process
    return *map;
}

}  // namespace

// An empty name becomes "Unnamed." followed by the object's address. Any other name is cut to
// kNameCapacity - 1 characters and terminated.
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

// Resets the activity and binds it to this counter before taking the lock. Under the lock it
// raises the active count, stamps busyChangeTime_ on the move from 0 to 1, and records a new peak
// with its time. It then places the activity in the first free slot of 0–2. When all three are
// taken, slot 3 is overwritten only when the tick count leaves remainder 1 by 7, which samples
// roughly one start in seven.
void VtsPerformanceCounter::StartActivity(VtsPerformanceActivity& a) {
    a.startTicks_ = Ticks();
    a.returnState_ = 0;
    a.evidence_.clear();
    a.flow_.fill(0);
    a.flowPosition_ = 0;
    a.counter_ = this;

    std::lock_guard<std::mutex> g(lock_);
    // fetch_add returns the earlier value, so adding 1 gives the count including this activity.
    const std::int32_t now = active_.fetch_add(1) + 1;
    if (now == 1) busyChangeTime_ = Now();
    if (now > maxActive_) {
        maxActive_ = now;
        maxActiveTime_ = Now();
    }
    for (int i = 0; i < 3; ++i) {
        VtsPerformanceActivity* expected = nullptr;
        if (slots_[static_cast<std::size_t>(i)].compare_exchange_strong(expected, &a)) return;
    }
    if (Ticks() % 7 == 1) slots_[3].store(&a);
}

// Clears every slot that still points at this activity; the compare-exchange leaves slots holding
// other activities alone. A disabled activity returns here, before any total, tally or timestamp
// is updated.
void VtsPerformanceCounter::EndActivity(VtsPerformanceActivity& a) {
    a.counter_ = nullptr;
    std::lock_guard<std::mutex> g(lock_);
    for (auto& slot : slots_) {
        VtsPerformanceActivity* expected = &a;
        slot.compare_exchange_strong(expected, nullptr);
    }
    if (a.returnState_ == VtsPerformanceActivity::kDisabled) return;

    // Unsigned subtraction of 32-bit ticks.
    const std::uint32_t elapsed = Ticks() - a.startTicks_;
    const std::int32_t previousCount = count_.load(std::memory_order_relaxed);
    // The average before this activity: for example, 300 ticks over 3 activities gives 100.
    const std::uint32_t previousAverage = previousCount > 0 ? ticks_ / static_cast<std::uint32_t>(previousCount) : 0;
    ticks_ += elapsed;
    count_ += 1;
    // A return state outside the range is counted as state 0.
    const int state = (a.returnState_ < 0 || a.returnState_ >= kReturnStates) ? 0 : a.returnState_;
    returnStates_[static_cast<std::size_t>(state)] += 1;
    if (active_.fetch_sub(1) - 1 == 0) busyChangeTime_ = Now();

    // Zero-length activities never count as slowest, and ties replace the earlier record.
    // Otherwise the activity is kept as "interesting" when it does not lower the average: with the
    // earlier 100 average, 140 ticks gives 440/4 = 110, which is kept, while 60 ticks gives 360/4
    // = 90, which is not.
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

// Walks the flow ring backwards from the step just before flowPosition_, so the newest step comes
// first. Zero steps are skipped and the rest are joined with spaces. With flowPosition_ 2, it
// reads index 1, then 0, then kFlowSteps - 1, and so on.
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

// A GSTA record is begun only when the buffer is still empty, so several counters can be appended
// one after another into one record. Fields 110–115 hold totals and the peak, 120s the slowest
// activity, 130s the interesting one, 150+i the return states and 160+i the user counters. Fields
// 4000+i and 4100+i carry the evidence and flow of each occupied slot.
void VtsPerformanceCounter::WriteStatistics(net::KexoLibClient& record) const {
    std::lock_guard<std::mutex> g(lock_);
    if (record.TxBuffer().size() == 0) record.BeginRecord("GSTA");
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
    for (int i = 0; i < kUserCounters; ++i) record.AddInt64(160 + static_cast<std::uint32_t>(i), userCounter(i));
    for (int i = 0; i < kSlots; ++i) {
        const VtsPerformanceActivity* a = slots_[static_cast<std::size_t>(i)].load();
        if (a == nullptr) continue;
        if (!a->evidence().empty()) record.AddString(4000 + static_cast<std::uint32_t>(i), a->evidence());
        const std::string flow = a->FlowText();
        if (!flow.empty()) record.AddString(4100 + static_cast<std::uint32_t>(i), flow);
    }
}

// Registers the counter under its current name; duplicate names are kept.
void EnterCounter(VtsPerformanceCounter& counter) {
    CounterMap& m = Counters();
    std::lock_guard<std::mutex> g(m.lock);
    m.byName.emplace(counter.name(), &counter);
}

// Copies the pointers under the lock and visits them after releasing it, so a visitor may call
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

// Created on first use and registered exactly once, through the thread-safe initialisation of the
// static flag.
VtsPerformanceCounter& AllOthersCounter() {
    static addin::NoDestructor<VtsPerformanceCounter> counter("AllOthers");
    static const bool entered = (EnterCounter(*counter), true);
    (void)entered;
    return *counter;
}

// The first word of field 150 names the pinboard; the word "slowest", in any case, instead picks
// the counter at the position given in field 112 of the list ranked by total ticks. Field 151 then
// chooses the value: ticks (the default when absent), count, name, or localcount (user counter 0).
// Unknown names give a "?" text answer; false is returned only when field 150 is missing or the
// position is past the end of the list.
bool QueryPinboardPerformance(const net::KexoLibClient& request, base::FieldValue& answer) {
    std::string which;
    if (!request.GetText(150, 0, which, false)) return false;
    const std::string word = which.substr(0, which.find(' '));

    KexoLibPinboardDefinition* def = FindPinboardDefinition(word);
    if (def == nullptr) {
        if (!EqualNoCase(word, "slowest")) {
            answer = base::FieldValue::FromBytes("? Which Pinboard ?");
            return true;
        }
        // Ordered by ticks, largest first; ties keep map order.
        std::vector<VtsPerformanceCounter*> ordered;
        ForEachCounter(
            [](VtsPerformanceCounter& c, void* ctx) {
                auto& list = *static_cast<std::vector<VtsPerformanceCounter*>*>(ctx);
                // Inserting before the first counter with fewer ticks keeps the list descending:
                // ticks 50, 80, 50 give [50], then [80, 50], then [80, 50, 50].
                auto at = std::find_if(list.begin(), list.end(), [&](auto* o) { return o->ticks() < c.ticks(); });
                list.insert(at, &c);
            },
            &ordered);
        std::int32_t position = 0;
        // A missing or non-positive position means the first, that is the largest.
        if (!request.GetInt(112, position) || position < 1) position = 1;
        if (static_cast<std::size_t>(position) > ordered.size()) return false;
        // The ranked counter's name may match no definition, as with "AllOthers"; that case falls
        // through to the "? Which Pinboard ?" answer below.
        def = FindPinboardDefinition(ordered[static_cast<std::size_t>(position - 1)]->name());
    }
    if (def == nullptr || def->counter == nullptr) {
        answer = base::FieldValue::FromBytes("? Which Pinboard ?");
        return true;
    }
    const VtsPerformanceCounter& c = *def->counter;
    std::string what;
    if (!request.GetText(151, 0, what, false) || EqualNoCase(what, "ticks")) {
        answer = base::FieldValue::FromInt64(c.ticks());
    } else if (EqualNoCase(what, "count")) {
        answer = base::FieldValue::FromInt32(c.count());
    } else if (EqualNoCase(what, "name")) {
        answer = base::FieldValue::FromBytes(def->name);
    } else if (EqualNoCase(what, "localcount")) {
        answer = base::FieldValue::FromInt64(c.userCounter(0));
    } else {
        answer = base::FieldValue::FromBytes("? What counter ?");
    }
    return true;
}

}  // namespace pinboard
