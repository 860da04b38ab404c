// The text language that names a host connection: a plain address ("srv", "srv:4040") or a sequence of
// keywords such as "host(srv:4040) group(7)". See HostSpec for what each keyword fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

inline constexpr std::size_t kHostNameMax = 132;   // host names and groups are cut to this length
inline constexpr std::size_t kHandlerNameMax = 260;
// The port of an address that names none (or names one that is not a number from 1 to 65535).
inline constexpr std::uint16_t kDefaultPort = 80;

struct HostEntry {
    std::string name;         // at most kHostNameMax characters
    std::uint16_t port = 0;
    bool udp = false;

    bool operator==(const HostEntry& other) const = default;
};

struct HostSpec {
    std::vector<HostEntry> entries;  // tried in order when connecting
    std::string group;               // lower case; hosts match only within their group
    bool grid = false;               // "grid": the local-network grid host
    // Special channels. Only the add-in's own code may create hosts that use them; see
    // AllowsOnlyNetworkChannels.
    std::string email;
    std::string file;
    std::string disk;
    std::string tableHandler;

    bool UsesSpecialChannel() const { return !email.empty() || !file.empty() || !disk.empty() || !tableHandler.empty(); }
};

// Parses a specification. Leading spaces and tabs are skipped; a text without "(" is a plain address
// "name[:port]"; otherwise keywords (any case) separated by blanks: host(name:port), ip(name:port),
// udp(name:port), grid, grid(), group(text), point(...), email(...), file(...), disk(...), dmeg(...).
// Unknown words are skipped. Every entry's port follows ParseServerPort: 80 when none is given. Never
// reads outside the text.
HostSpec ParseHostSpec(std::string_view text);

// Parses a decimal port the way the server list does: the digits after ":"; 80 when absent, not a
// number, below 1 or above 65535.
std::uint16_t ParseServerPort(std::string_view digits);

// True when two specifications name the same connection: every entry (name, port, UDP) in order, the
// group, the grid and every channel. Shared hosts are found by this, so a specification that adds a
// fallback host never shares the connection of one that does not.
bool SameHost(const HostSpec& a, const HostSpec& b);

// A server override from a worksheet cell: exactly one address "name[:port]" (blanks around it are
// ignored; port 80 when none is given), with the given connection group. None for an empty text or one
// that tries to say more (parentheses, blanks or commas inside: further hosts, a group, a channel).
std::optional<HostSpec> ParseServerOverride(std::string_view text, std::string_view group);

}  // namespace net
