#include "net/transport/host_spec.h"

#include "base/ascii.h"

#include <cctype>

namespace net {
namespace {


// Reads the decimal digits at the front of text; stops at the first other character. Values that do
// not fit a port give 0.
std::uint16_t LeadingPort(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return 0;
    }
    return static_cast<std::uint16_t>(value);
}

// "name:port" inside a keyword's parentheses: the name runs up to ":" (or the end), cut to the limit.
// The port follows the server list's rule, so an address without one means port 80 wherever it is used.
HostEntry ParseEntry(std::string_view inner, bool udp) {
    HostEntry e;
    std::size_t colon = inner.find(':');
    std::string_view name = inner.substr(0, colon);
    e.name.assign(name.substr(0, kHostNameMax));
    e.port = colon == std::string_view::npos ? kDefaultPort : ParseServerPort(inner.substr(colon + 1));
    e.udp = udp;
    return e;
}

}  // namespace

std::uint16_t ParseServerPort(std::string_view digits) {
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') return kDefaultPort;
    std::uint16_t port = LeadingPort(digits);
    return port < 1 ? kDefaultPort : port;
}

bool SameHost(const HostSpec& a, const HostSpec& b) {
    return a.entries == b.entries && a.group == b.group && a.grid == b.grid && a.email == b.email &&
           a.file == b.file && a.disk == b.disk && a.tableHandler == b.tableHandler;
}

std::optional<HostSpec> ParseServerOverride(std::string_view text, std::string_view group) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t last = text.find_last_not_of(" \t\r\n");
    text = text.substr(first, last - first + 1);
    // One address only: anything that could open another keyword (a fallback host, a group, a channel)
    // or separate a second name is refused.
    if (text.find_first_of("() \t,\r\n") != std::string_view::npos) return std::nullopt;
    HostSpec spec;
    spec.entries.push_back(ParseEntry(text, false));
    if (spec.entries.front().name.empty()) return std::nullopt;
    spec.group = base::LowerAscii(group.substr(0, kHostNameMax));
    return spec;
}

HostSpec ParseHostSpec(std::string_view text) {
    HostSpec spec;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    text.remove_prefix(i);

    if (text.find('(') == std::string_view::npos) {
        // Plain address. Trailing blanks are not part of the name.
        std::size_t end = text.find_last_not_of(" \t\r\n");
        text = end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
        if (base::LowerAscii(text) == "grid") {
            spec.grid = true;
            return spec;
        }
        if (!text.empty()) spec.entries.push_back(ParseEntry(text, false));
        return spec;
    }

    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ',')) ++pos;
        if (pos >= text.size()) break;
        std::size_t wordEnd = pos;
        while (wordEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[wordEnd]))) ++wordEnd;
        std::string word = base::LowerAscii(text.substr(pos, wordEnd - pos));
        std::string_view inner;
        bool hasInner = false;
        std::size_t next = wordEnd;
        if (wordEnd < text.size() && text[wordEnd] == '(') {
            std::size_t close = text.find(')', wordEnd + 1);
            std::size_t innerEnd = close == std::string_view::npos ? text.size() : close;
            inner = text.substr(wordEnd + 1, innerEnd - wordEnd - 1);
            hasInner = true;
            next = close == std::string_view::npos ? text.size() : close + 1;
        } else if (word.empty()) {
            // Not a keyword: skip one character so the scan always moves on.
            next = pos + 1;
        }
        if (word == "host" || word == "ip" || word == "udp") {
            if (hasInner) spec.entries.push_back(ParseEntry(inner, word == "udp"));
        } else if (word == "grid") {
            spec.grid = true;
        } else if (word == "group") {
            spec.group = base::LowerAscii(inner.substr(0, kHostNameMax));
        } else if (word == "email") {
            spec.email.assign(inner.substr(0, kHostNameMax));
        } else if (word == "file") {
            spec.file.assign(inner.substr(0, kHostNameMax));
        } else if (word == "disk") {
            spec.disk.assign(inner.substr(0, kHandlerNameMax));
        } else if (word == "dmeg") {
            spec.tableHandler.assign(inner.substr(0, kHandlerNameMax));
        }
        // "point" and unknown words: accepted and ignored.
        pos = next;
    }
    return spec;
}

}  // namespace net
