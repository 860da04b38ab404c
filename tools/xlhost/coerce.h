// Excel's conversions between value types, used by xlCoerce and when a formula argument is converted
// for a registered function's parameter type.
#pragma once

#include <optional>
#include <string>

#include "tools/xlhost/sheet.h"
#include "tools/xlhost/value.h"

namespace xlhost {

// Scalar conversions. Nil converts to 0, "" and FALSE; errors and arrays do not convert.
std::optional<double> ToNumber(const Value& value);
std::optional<std::string> ToText(const Value& value);
std::optional<bool> ToBoolean(const Value& value);

// A reference becomes its values (a single cell its value, a block an array); other values stay.
Value Dereference(const Value& value, const Sheet& sheet);
// The value a single-value parameter sees: dereferenced, and the top-left element of an array.
Value ScalarOf(const Value& value, const Sheet& sheet);

// xlCoerce. mask is a set of xltype bits; 0 (or nil/missing given as the type) only resolves
// references. Returns nothing when the value cannot be converted to any type in the mask.
std::optional<Value> Coerce(const Value& source, unsigned mask, const Sheet& sheet);

}  // namespace xlhost
