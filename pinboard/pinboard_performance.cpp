/*
 * Serves the pinboard timing counters through the named-counter registry. QueryPinboardPerformance
 * resolves the subject to a pinboard definition, either by its first word or, for "slowest", by
 * rank among the performance counters. It then reads one measure from that definition's counter.
 * RegisterPinboardCounters publishes this query beside the plain call count.
 */
#include "pinboard/pinboard_performance.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/named_counters.h"
#include "base/performance_counter.h"
#include "pinboard/pinboard_definition.h"
#include "pinboard/pinboard_function.h"

namespace pinboard {

using base::EqualNoCase;
using base::VtsPerformanceCounter;

bool QueryPinboardPerformance(const base::CounterQuery& request, base::FieldValue& answer) {
    if (!request.subject) return false;
    const std::string& which = *request.subject;
    // Only the first word names the pinboard: "PERF.BIG extra words" looks up "PERF.BIG". With no
    // space, find returns npos and the whole text is kept.
    const std::string word = which.substr(0, which.find(' '));

    KexoLibPinboardDefinition* def = FindPinboardDefinition(word);
    if (def == nullptr) {
        if (!EqualNoCase(word, "slowest")) {
            answer = base::FieldValue::FromBytes("? Which Pinboard ?");
            return true;
        }
        // Ordered by ticks, largest first; ties keep map order.
        std::vector<VtsPerformanceCounter*> ordered;
        // Insertion sort: each counter goes before the first one with fewer ticks, so equal ticks
        // stay in visiting order. Example: visiting 5, 9, 5 gives 9, 5, 5.
        base::ForEachCounter(
            [](VtsPerformanceCounter& c, void* ctx) {
                auto& list = *static_cast<std::vector<VtsPerformanceCounter*>*>(ctx);
                auto at = std::find_if(list.begin(), list.end(), [&](auto* o) { return o->ticks() < c.ticks(); });
                list.insert(at, &c);
            },
            &ordered);
        // Position defaults to 1 and is raised to 1 when smaller. A position past the end gives no
        // answer at all, not a message.
        std::int32_t position = request.position.value_or(1);
        if (position < 1) position = 1;
        if (static_cast<std::size_t>(position) > ordered.size()) return false;
        // The ranked counter's name may belong to no pinboard definition; that case falls to the
        // "? Which Pinboard ?" answer below.
        def = FindPinboardDefinition(ordered[static_cast<std::size_t>(position - 1)]->name());
    }
    if (def == nullptr || def->counter == nullptr) {
        answer = base::FieldValue::FromBytes("? Which Pinboard ?");
        return true;
    }
    const VtsPerformanceCounter& c = *def->counter;
    const std::string what = request.measure.value_or("");
    // A missing measure means ticks, and measure names compare without regard to case.
    if (!request.measure || EqualNoCase(what, "ticks")) {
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

void RegisterPinboardCounters() {
    base::RegisterCounter("pinboard.callcount", std::function<std::int64_t()>([] { return PinboardCallCount().load(); }));
    base::RegisterCounter("pinboard.performance", [](const base::CounterQuery& q) -> std::optional<base::FieldValue> {
        base::FieldValue answer;
        // A query that finds nothing reaches the registry as nullopt.
        if (!QueryPinboardPerformance(q, answer)) return std::nullopt;
        return answer;
    });
}

}  // namespace pinboard
