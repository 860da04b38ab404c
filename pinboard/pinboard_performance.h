// The "pinboard.performance" counter: the timing counters of the pinboard definitions, asked by name.
#pragma once

#include "base/field_value.h"
#include "base/named_counters.h"

namespace pinboard {

// subject: a pinboard name (words after the first are ignored) or "slowest" (then position, from 1,
// picks a definition by ticks, largest first); measure: "ticks" (the default), "count", "name" or
// "localcount". Sets answer and returns true, or returns false (answer unchanged) when there is none.
bool QueryPinboardPerformance(const base::CounterQuery& request, base::FieldValue& answer);

// Registers "pinboard.callcount" and "pinboard.performance" as named counters.
void RegisterPinboardCounters();

}  // namespace pinboard
