/*
 * Builds a FaultPlan from textual specs, keeping one global fault and one fault per pinboard name,
 * and picks the fault that applies to a given answer. Add is called once per spec while options
 * are read; For is called per answer, and silent_probe reports the global probe setting on its
 * own.
 */
#include "refserver/fault_modes.h"

#include <charconv>
#include <utility>

namespace refserver {

// Only A–Z are changed; every other byte, including UTF-8, passes through unchanged, so names
// match ignoring case only in ASCII.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool FaultPlan::Add(std::string_view spec, std::string_view pinboard, std::string& error) {
    // Per-pinboard faults are keyed by the lower-cased name, so "Shop" and "shop" fill the same
    // entry.
    Fault& target = pinboard.empty() ? global_ : per_pinboard_[LowerAscii(pinboard)];
    static const std::map<std::string_view, FaultKind> kinds = {{"hang", FaultKind::kHang},
                                                                {"close", FaultKind::kCloseMidReply},
                                                                {"digit", FaultKind::kDigitHeader},
                                                                {"kxer", FaultKind::kKxer},
                                                                {"short", FaultKind::kShortBody},
                                                                {"http500", FaultKind::kHttp500},
                                                                {"http404", FaultKind::kHttp404},
                                                                {"wrong-table", FaultKind::kWrongTable},
                                                                {"silent-probe", FaultKind::kSilentProbe},
                                                                {"redirect", FaultKind::kRedirect}};
    // Timing specs are tried first, as prefixes. Each sets only its own field and leaves `kind`
    // alone, which is why "delay=250" followed by "hang" on one target gives both.
    for (const auto& [prefix, field] : {std::pair{std::string_view("delay="), &Fault::delay_ms},
                                        std::pair{std::string_view("trickle="), &Fault::trickle_ms}}) {
        if (spec.substr(0, prefix.size()) != prefix) continue;
        int ms = 0;
        auto digits = spec.substr(prefix.size());
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
        // The whole remainder must parse: "delay=", "delay=5x" and "delay=-1" are refused, and so
        // is anything above 3600000, which is one hour.
        if (ec != std::errc() || end != digits.data() + digits.size() || ms < 0 || ms > 3600000) {
            error = "bad milliseconds in fault \"" + std::string(spec) + "\"";
            return false;
        }
        target.*field = ms;
        return true;
    }
    // Kind names match exactly and with case. A later kind on the same target replaces the earlier
    // one.
    auto it = kinds.find(spec);
    if (it == kinds.end()) {
        error = "unknown fault \"" + std::string(spec) + "\"";
        return false;
    }
    if (it->second == FaultKind::kSilentProbe && !pinboard.empty()) {
        error = "silent-probe applies to the whole server, not to one pinboard";
        return false;
    }
    target.kind = it->second;
    return true;
}

// A pinboard's entry replaces the global fault whole, timing included; nothing is merged. For a
// global silent-probe, answers see kNone but keep the global delay and trickle.
Fault FaultPlan::For(std::string_view pinboard) const {
    if (!pinboard.empty()) {
        auto it = per_pinboard_.find(LowerAscii(pinboard));
        if (it != per_pinboard_.end()) return it->second;
    }
    Fault f = global_;
    if (f.kind == FaultKind::kSilentProbe) f.kind = FaultKind::kNone;
    return f;
}

}  // namespace refserver
