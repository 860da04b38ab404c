// VtsPerformanceCounter: a named timing counter (one per pinboard definition, plus "AllOthers") that
// measures how often something is asked for, how long the calls take, how many run at once, the slowest
// call and how many were answered locally. VtsPerformanceActivity measures one call from start to end.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/calendar.h"
#include "base/field_value.h"

namespace base {

class VtsPerformanceActivity;

// Where a counter writes its statistics record ("GSTA" fields); the protocol library provides one that
// writes into a request record.
class CounterRecordWriter {
public:
    virtual ~CounterRecordWriter() = default;
    virtual void AddString(std::uint32_t id, std::string_view text) = 0;
    virtual void AddInt(std::uint32_t id, std::int32_t value) = 0;
    virtual void AddInt64(std::uint32_t id, std::int64_t value) = 0;
    virtual void AddDateTime(std::uint32_t id, const CalendarRecord& local) = 0;
};

class VtsPerformanceCounter {
public:
    static constexpr std::size_t kNameCapacity = 48;  // 47 characters and the terminator
    static constexpr int kSlots = 4;
    static constexpr int kReturnStates = 10;
    static constexpr int kUserCounters = 10;

    // An empty name gives "Unnamed.%p" with the counter's address.
    explicit VtsPerformanceCounter(std::string_view name = {});
    VtsPerformanceCounter(const VtsPerformanceCounter&) = delete;
    VtsPerformanceCounter& operator=(const VtsPerformanceCounter&) = delete;

    void StartActivity(VtsPerformanceActivity& activity);
    void EndActivity(VtsPerformanceActivity& activity);

    // Writes the statistics fields (110 onward) to record.
    void WriteStatistics(CounterRecordWriter& record) const;

    const char* name() const { return name_; }
    std::int32_t count() const { return count_.load(std::memory_order_relaxed); }
    std::uint32_t ticks() const { return ticks_.load(std::memory_order_relaxed); }
    std::int32_t active() const { return active_.load(); }
    std::int32_t maxActive() const;
    std::int32_t returnState(int i) const;
    std::uint32_t slowestTicks() const;
    std::string slowestEvidence() const;
    std::uint32_t interestingTicks() const;
    std::string interestingEvidence() const;
    VtsPerformanceActivity* slot(int i) const { return slots_[static_cast<std::size_t>(i)].load(); }

    // Free counters; user counter 0 is the pinboard's local-answer count.
    std::int64_t userCounter(int i) const { return userCounters_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed); }
    void AddUserCounter(int i, std::int64_t n) {
        if (i >= 0 && i < kUserCounters) userCounters_[static_cast<std::size_t>(i)].fetch_add(n, std::memory_order_relaxed);
    }

    // The tick source (milliseconds, wrapping at 32 bits); replaceable for a deterministic clock.
    using TickSource = std::uint32_t (*)();
    static void SetTickSourceForTest(TickSource source);
    static std::uint32_t Ticks();

private:
    // Everything but the active count and the user counters changes under this lock: the evidence texts
    // and the slots are read by WriteStatistics while calls end on other threads.
    mutable std::mutex lock_;
    char name_[kNameCapacity] = {};
    std::atomic<std::int32_t> count_{0};
    std::atomic<std::uint32_t> ticks_{0};
    std::atomic<std::int32_t> active_{0};
    std::array<std::atomic<VtsPerformanceActivity*>, kSlots> slots_{};
    std::int32_t maxActive_ = 0;
    std::array<std::int32_t, kReturnStates> returnStates_{};
    std::array<std::atomic<std::int64_t>, kUserCounters> userCounters_{};
    CalendarRecord busyChangeTime_{};
    CalendarRecord maxActiveTime_{};
    std::uint32_t slowestTicks_ = 0;
    CalendarRecord slowestTime_{};
    std::string slowestEvidence_;
    std::string interestingEvidence_;
    CalendarRecord interestingTime_{};
    std::uint32_t interestingTicks_ = 0;
};

// One call being timed; lives on the caller's stack. Ends itself when destroyed if still running.
class VtsPerformanceActivity {
public:
    static constexpr std::int32_t kDisabled = -2;
    static constexpr int kFlowSteps = 32;

    VtsPerformanceActivity() = default;
    explicit VtsPerformanceActivity(VtsPerformanceCounter& counter) { Start(counter); }
    ~VtsPerformanceActivity() { End(); }
    VtsPerformanceActivity(const VtsPerformanceActivity&) = delete;
    VtsPerformanceActivity& operator=(const VtsPerformanceActivity&) = delete;

    void Start(VtsPerformanceCounter& counter) {
        End();
        counter.StartActivity(*this);
    }
    void End() {
        if (counter_ != nullptr) counter_->EndActivity(*this);
    }

    void SetReturnState(std::int32_t s) { returnState_ = s; }
    void SetEvidence(std::string_view text) { evidence_.assign(text); }
    // Records one step of the call's flow in the ring.
    void Step(std::uint32_t value) {
        flow_[static_cast<std::size_t>(flowPosition_)] = value;
        flowPosition_ = (flowPosition_ + 1) % kFlowSteps;
    }
    // The non-zero flow steps, newest first.
    std::string FlowText() const;

    const std::string& evidence() const { return evidence_; }

private:
    friend class VtsPerformanceCounter;
    std::uint32_t startTicks_ = 0;
    std::int32_t returnState_ = 0;
    VtsPerformanceCounter* counter_ = nullptr;
    std::string evidence_;
    std::array<std::uint32_t, kFlowSteps> flow_{};
    int flowPosition_ = 0;
};

// The counter map: every named counter, in the order they were entered. Entries live for the process.
void EnterCounter(VtsPerformanceCounter& counter);
// Calls visit for each entered counter in map order (the name order).
void ForEachCounter(void (*visit)(VtsPerformanceCounter&, void*), void* context);
// The static counter "AllOthers".
VtsPerformanceCounter& AllOthersCounter();

}  // namespace base
