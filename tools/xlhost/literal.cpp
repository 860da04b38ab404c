/*
 * Converts between values and Excel's literal notation in both directions. The formatting
 * functions build text from a Value, and arrays format each element recursively. The parsing
 * functions trim the text and try each kind in a fixed order: quoted text, TRUE/FALSE, error
 * names, then numbers. ParseTypedEntry reuses ParseConstant but keeps typed quotes as part of the
 * text.
 */
#include "tools/xlhost/literal.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/xlhost/text_codec.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

// Trailing '\r' is dropped as well, so a line that still ends in a carriage return parses like one
// without it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string FormatNumber(double number) {
    // -0.0 compares equal to 0, so negative zero prints "0" instead of to_chars' "-0".
    if (number == 0) return "0";
    char buffer[64];
    // to_chars without a format gives the shortest round-trip form, e.g. 0.1 + 0.2 gives
    // "0.30000000000000004" and 1e20 gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

std::string FormatNumberAsText(double number) {
    if (number == 0) return "0";
    char buffer[64];
    // %.15G rounds to 15 significant digits, drops trailing zeros and uses an uppercase exponent:
    // 0.1 + 0.2 gives "0.3", and 123456789012345678 gives "1.23456789012346E+17".
    std::snprintf(buffer, sizeof buffer, "%.15G", number);
    return buffer;
}

std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Each inner quote is doubled, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string FormatLiteral(const Value& value) {
    switch (value.kind) {
        case ValueKind::Nil:
        case ValueKind::Missing: return {};
        case ValueKind::Number: return FormatNumber(value.number);
        case ValueKind::Integer: return std::to_string(value.integer);
        case ValueKind::Text: return QuoteText(value.text);
        case ValueKind::Boolean: return value.boolean ? "TRUE" : "FALSE";
        case ValueKind::Error: return ErrorName(value.error);
        case ValueKind::Array: {
            std::string out = "{";
            // Rows are separated by ';' and columns by ','. A Nil element prints as nothing, so a
            // 2x2 array of 1, "b", TRUE and nil gives {1,"b";TRUE,}.
            for (int r = 0; r < value.rows; ++r) {
                if (r > 0) out += ';';
                for (int c = 0; c < value.cols; ++c) {
                    if (c > 0) out += ',';
                    out += FormatLiteral(value.At(r, c));
                }
            }
            return out + "}";
        }
        case ValueKind::Reference: {
            std::string out;
            for (const Area& area : value.areas) {
                if (!out.empty()) out += ',';
                out += AreaName(area);
            }
            return out;
        }
    }
    return {};
}

std::string FormatRaw(const Value& value) {
    // Text comes out without quotes or doubling. Every other kind falls through to its literal
    // form.
    if (value.kind == ValueKind::Text) return value.text;
    return FormatLiteral(value);
}

std::optional<int> ParseErrorLiteral(std::string_view text) {
    static constexpr struct {
        const char* name;
        int code;
    } kErrors[] = {{"#NULL!", xl::xlerrNull}, {"#DIV/0!", xl::xlerrDiv0}, {"#VALUE!", xl::xlerrValue},
                   {"#REF!", xl::xlerrRef},   {"#NAME?", xl::xlerrName},  {"#NUM!", xl::xlerrNum},
                   {"#N/A", xl::xlerrNA},     {"#GETTING_DATA", xl::xlerrGettingData}};
    for (const auto& e : kErrors) {
        if (EqualsIgnoreCase(text, e.name)) return e.code;
    }
    return std::nullopt;
}

std::optional<double> ParseNumberText(std::string_view text) {
    text = Trim(text);
    // from_chars rejects a leading '+', so one is removed here. Any '+' later in the text can only
    // be an exponent sign, as in 1e+20.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars accepts "inf" and "nan", which are not numbers to Excel.
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return std::nullopt;
    }
    double number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    // The end check refuses text that passes the character filter but is not one number, such as
    // "1-2". "1e999" is refused because it overflows.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<Value> ParseConstant(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return Value::Nil();
    if (text.front() == '"') {
        std::string out;
        std::size_t i = 1;
        // A doubled quote adds one quote and skips its partner. A single quote ends the loop with
        // i on it.
        for (; i < text.size(); ++i) {
            if (text[i] == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    out += '"';
                    ++i;
                } else {
                    break;
                }
            } else {
                out += text[i];
            }
        }
        // For "\"a\"b", the loop stops at i = 2 while the last index is 3, so the text is refused.
        // For an unterminated "\"open", i reaches the size and is refused as well.
        if (i != text.size() - 1) return std::nullopt;  // unterminated, or something after the closing quote
        return Value::Text(std::move(out));
    }
    if (EqualsIgnoreCase(text, "TRUE")) return Value::Boolean(true);
    if (EqualsIgnoreCase(text, "FALSE")) return Value::Boolean(false);
    if (auto error = ParseErrorLiteral(text)) return Value::Error(*error);
    if (auto number = ParseNumberText(text)) return Value::Number(*number);
    return std::nullopt;
}

Value ParseTypedEntry(std::string_view text) {
    // A quoted constant is not used here. Text starting with '"' is stored whole, quotes included,
    // while empty text becomes Nil.
    if (auto constant = ParseConstant(text); constant && (text.empty() || text.front() != '"')) return *constant;
    return Value::Text(std::string(text));
}

}  // namespace xlhost
