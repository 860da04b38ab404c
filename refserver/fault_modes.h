// Faults the server can be told to commit, for testing how clients cope: for every answer (by flag) or only for
// the answers to one pinboard.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace refserver {

enum class FaultKind {
    kNone,
    kHang,           // never answer (the connection stays open until the client gives up)
    kCloseMidReply,  // send part of the answer, then close the connection
    kDigitHeader,    // answer with a header whose first byte is a decimal digit (a server not speaking the protocol)
    kKxer,           // answer with the error record "KXER"
    kShortBody,      // a length header larger than what follows, then close
    kHttp500,        // HTTP status 500
    kHttp404,        // HTTP status 404
    kWrongTable,     // a table fetch answered with a record of another type
    kSilentProbe,    // the probe "KEX?" is never answered
    kRedirect,       // every HTTP answer is "302 Found" to another path of this server, without a body
};

struct Fault {
    int delay_ms = 0;    // wait this long before answering (0: no delay)
    int trickle_ms = 0;  // write the answer one byte at a time, this long between bytes (0: all at once)
    FaultKind kind = FaultKind::kNone;
    bool any() const { return delay_ms > 0 || trickle_ms > 0 || kind != FaultKind::kNone; }
};

class FaultPlan {
public:
    // Adds one fault given as "delay=MS", "trickle=MS", "hang", "close", "digit", "kxer", "short", "http500",
    // "http404", "wrong-table", "redirect" or "silent-probe"; with a pinboard name it applies to that pinboard only
    // (names ignore case). "delay=MS" and "trickle=MS" combine with each other and with one of the others.
    bool Add(std::string_view spec, std::string_view pinboard, std::string& error);

    // The fault for an answer: the pinboard's own when it has one, else the global one.
    Fault For(std::string_view pinboard) const;
    bool silent_probe() const { return global_.kind == FaultKind::kSilentProbe; }

private:
    Fault global_;
    std::map<std::string, Fault> per_pinboard_;
};

std::string LowerAscii(std::string_view text);

}  // namespace refserver
