#include "maps/map_point.h"

#include <cstdio>

#include "maps/map_def.h"

namespace maps {

namespace {

struct NamedColour {
    const char* name;
    Colour colour;
};
constexpr NamedColour kColours[] = {
    {"red", 0x0000FF},     {"green", 0x00FF00},  {"blue", 0xFF0000},   {"black", 0x000000},
    {"white", 0xFFFFFF},   {"orange", 0x00A5FF}, {"yellow", 0x00FFFF}, {"purple", 0x800080},
    {"silver", 0xC0C0C0},  {"olive", 0x008080},  {"teal", 0x808000},   {"cyan", 0xFFFF00},
    {"aqua", 0xFFFF00},    {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits as a number modulo 256 (only the low byte counts).
long DigitsValue(std::string_view digits) {
    long v = 0;
    for (char c : digits) v = (v * 10 + (c - '0')) % 256;
    return v;
}

std::string_view Trim(std::string_view s) {
    s = mapdef_text::TrimLeft(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

std::optional<Colour> ParseColourText(std::string_view text) {
    const std::string lower = base::LowerAscii(text);
    for (const NamedColour& c : kColours) {
        if (lower == c.name) return c.colour;
    }
    std::size_t i = 0;
    auto run = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return text.substr(start, i - start);
    };
    const std::string_view red = run();
    if (red.empty() || i >= text.size()) return std::nullopt;
    ++i;  // one separator of any kind
    const std::string_view green = run();
    if (green.empty()) return std::nullopt;
    std::string_view blue;
    if (i < text.size()) {
        ++i;
        blue = text.substr(i);
        for (char c : blue) {
            if (!IsDigit(c)) return std::nullopt;
        }
    }
    return static_cast<Colour>(DigitsValue(red) + 256 * DigitsValue(green) + 65536 * DigitsValue(blue));
}

std::string ColourText(Colour colour) {
    for (const NamedColour& c : kColours) {
        if (c.colour == colour) return c.name;  // the first name of each colour: "cyan", "magenta"
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%ld,%ld,%ld", static_cast<long>(RedOf(colour)),
                  static_cast<long>(GreenOf(colour)), static_cast<long>(BlueOf(colour)));
    return buffer;
}

namespace {

bool IsNumberChar(char c) { return IsDigit(c) || c == '.' || c == '-'; }

bool HoldsDigit(std::string_view s) {
    for (char c : s) {
        if (IsDigit(c)) return true;
    }
    return false;
}

// The remaining text of "176.1 -37.41" read as the latitude: it must begin with a number that holds a
// digit ("12 Queen St" is an address, not a longitude of 12 and a latitude of 0).
std::optional<double> LeadingNumber(std::string_view text) {
    text = Trim(text);
    std::size_t n = 0;
    if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
    while (n < text.size() && (IsDigit(text[n]) || text[n] == '.')) ++n;
    if (!HoldsDigit(text.substr(0, n))) return std::nullopt;
    return mapdef_text::LeadingReal(text);
}

}  // namespace

TextCoordinates ParseCoordinateText(std::string_view text) {
    TextCoordinates out;
    const TextCoordinates none;
    std::string_view rest = text;
    for (int guard = 0; guard < 1000; ++guard) {
        rest = mapdef_text::TrimLeft(rest);
        if (rest.empty()) break;
        const std::size_t sep = rest.find_first_of(", ");
        std::string_view token = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view{} : mapdef_text::TrimLeft(rest.substr(sep + 1));
        token = Trim(token);
        // "176.1E , 37.41S": the comma after a space leaves an empty token, which must not count as a
        // plain longitude of 0.
        if (token.empty()) continue;
        // Letters may come before the number ("S37.41") or after it ("37.41S").
        std::size_t first = 0;
        while (first < token.size() && !IsNumberChar(token[first])) ++first;
        std::size_t n = first;
        while (n < token.size() && IsNumberChar(token[n])) ++n;
        const std::string_view numberText = token.substr(first, n - first);
        // A token without a digit is a word ("Rotorua", "Mount"): the text is not coordinates.
        if (!HoldsDigit(numberText)) return none;
        const double number = mapdef_text::LeadingReal(numberText);
        const std::string_view before = token.substr(0, first);
        const std::string_view after = token.substr(n);
        const double magnitude = number < 0 ? -number : number;
        auto has = [&](char upper) {
            const char lower = static_cast<char>(upper - 'A' + 'a');
            for (std::string_view letters : {before, after}) {
                if (letters.find(upper) != std::string_view::npos || letters.find(lower) != std::string_view::npos)
                    return true;
            }
            return false;
        };
        if (has('W')) {
            out.longitude = -magnitude;
        } else if (has('E')) {
            out.longitude = magnitude;
        } else if (has('N')) {
            out.latitude = magnitude;
        } else if (has('S')) {
            out.latitude = -magnitude;
        } else {
            if (!before.empty()) return none;  // "Rd5": letters before a plain number
            const std::optional<double> latitude = LeadingNumber(rest);
            if (!latitude) return none;
            out.longitude = number;
            out.latitude = *latitude;
            rest = {};
        }
    }
    return out;
}

std::int32_t CatchmentFromInput(std::int32_t value) {
    if (value == 0) return -1;
    if (value == -1) return 0;
    return value;
}

std::optional<std::int32_t> StyleFromText(std::string_view text) {
    const std::string t = base::LowerAscii(Trim(text));
    if (t.empty()) return -1;
    if (t == "dot") return 0;
    if (t == "flag") return 1;
    if (t == "color") return 2;
    if (t == "circle") return 3;
    if (t == "red star") return 4;
    return std::nullopt;
}

}  // namespace maps
