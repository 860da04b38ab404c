// Counters of the add-in that anyone may read by name ("pinboard.callcount", "network.bytes.in",
// "memory.xloper12.listhit", "pinboard.performance", ...). Each subsystem registers its own counters
// when the add-in starts; the built-in diagnostic chip reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/field_value.h"

namespace base {

// What a reader of a counter asked besides its name; plain counters ignore it.
struct CounterQuery {
    std::optional<std::string> subject;   // what the counter is about, e.g. a pinboard name
    std::optional<std::string> measure;   // which of its measures
    std::optional<std::int32_t> position; // a position in an ordered list, from 1
};

// The counter's value for the query, or nothing.
using CounterReader = std::function<std::optional<FieldValue>(const CounterQuery&)>;

// Registers (or replaces) the counter of that name; names compare without regard to ASCII case.
void RegisterCounter(std::string_view name, CounterReader reader);
// A plain counter read from a number, answered as a 32-bit integer.
void RegisterCounter(std::string_view name, std::function<std::int64_t()> value);

// True when a counter of that name is registered.
bool HasCounter(std::string_view name);

// The counter's value, or nothing when no counter has that name or it has no answer.
std::optional<FieldValue> ReadCounter(std::string_view name, const CounterQuery& query = {});

}  // namespace base
