#include "tools/xlhost/coerce.h"

#include <cmath>

#include "tools/xlhost/literal.h"
#include "tools/xlhost/text_codec.h"
#include "xl/xl_api.h"

namespace xlhost {

std::optional<double> ToNumber(const Value& value) {
    switch (value.kind) {
        case ValueKind::Nil: return 0.0;
        case ValueKind::Number: return value.number;
        case ValueKind::Integer: return static_cast<double>(value.integer);
        case ValueKind::Boolean: return value.boolean ? 1.0 : 0.0;
        case ValueKind::Text: return ParseNumberText(value.text);
        default: return std::nullopt;
    }
}

std::optional<std::string> ToText(const Value& value) {
    switch (value.kind) {
        case ValueKind::Nil: return std::string();
        case ValueKind::Number: return FormatNumberAsText(value.number);
        case ValueKind::Integer: return std::to_string(value.integer);
        case ValueKind::Boolean: return std::string(value.boolean ? "TRUE" : "FALSE");
        case ValueKind::Text: return value.text;
        default: return std::nullopt;
    }
}

std::optional<bool> ToBoolean(const Value& value) {
    switch (value.kind) {
        case ValueKind::Nil: return false;
        case ValueKind::Number: return value.number != 0;
        case ValueKind::Integer: return value.integer != 0;
        case ValueKind::Boolean: return value.boolean;
        case ValueKind::Text:
            if (EqualsIgnoreCase(value.text, "TRUE")) return true;
            if (EqualsIgnoreCase(value.text, "FALSE")) return false;
            return std::nullopt;
        default: return std::nullopt;
    }
}

Value Dereference(const Value& value, const Sheet& sheet) {
    return value.kind == ValueKind::Reference ? sheet.Resolve(value) : value;
}

Value ScalarOf(const Value& value, const Sheet& sheet) {
    Value v = Dereference(value, sheet);
    if (v.kind == ValueKind::Array) return v.cells.empty() ? Value::Error(xl::xlerrValue) : v.cells.front();
    return v;
}

namespace {

unsigned TypeBit(const Value& v) {
    switch (v.kind) {
        case ValueKind::Nil: return xl::xltypeNil;
        case ValueKind::Missing: return xl::xltypeMissing;
        case ValueKind::Number: return xl::xltypeNum;
        case ValueKind::Integer: return xl::xltypeInt;
        case ValueKind::Text: return xl::xltypeStr;
        case ValueKind::Boolean: return xl::xltypeBool;
        case ValueKind::Error: return xl::xltypeErr;
        case ValueKind::Array: return xl::xltypeMulti;
        case ValueKind::Reference: return xl::xltypeRef;
    }
    return 0;
}

std::optional<Value> ScalarTo(const Value& v, unsigned mask) {
    if (v.kind == ValueKind::Error || v.kind == ValueKind::Missing) return std::nullopt;
    if (mask & xl::xltypeNum) {
        if (auto n = ToNumber(v)) return Value::Number(*n);
    }
    if (mask & xl::xltypeInt) {
        if (auto n = ToNumber(v); n && std::trunc(*n) >= -2147483648.0 && std::trunc(*n) <= 2147483647.0) {
            return Value::Integer(static_cast<int>(std::trunc(*n)));
        }
    }
    if (mask & xl::xltypeStr) {
        if (auto t = ToText(v)) return Value::Text(*t);
    }
    if (mask & xl::xltypeBool) {
        if (auto b = ToBoolean(v)) return Value::Boolean(*b);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Value> Coerce(const Value& source, unsigned mask, const Sheet& sheet) {
    Value v = Dereference(source, sheet);
    if (mask == 0) return v;
    if (TypeBit(v) & mask) return v;
    if (v.kind == ValueKind::Array) {
        if (v.cells.empty()) return std::nullopt;
        Value first = v.cells.front();
        if (TypeBit(first) & mask) return first;
        return ScalarTo(first, mask);
    }
    if (mask & xl::xltypeMulti) return Value::Array(1, 1, {v});
    return ScalarTo(v, mask);
}

}  // namespace xlhost
