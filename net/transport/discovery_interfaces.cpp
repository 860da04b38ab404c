/*
 * Turns the discovery setting's text and this machine's IPv4 addresses into the list of addresses
 * to listen on. The text is trimmed of separators; blank or missing text selects every
 * non-loopback local address, and a lone "none" selects nothing. Otherwise each entry is parsed
 * strictly and kept only when it is loopback or local. AddOnce keeps every result unique in
 * first-seen order. LoadDiscoveryInterfaces reads the setting from both registry hives and hands
 * it, with the machine's addresses, to the same function.
 */
#include "net/transport/discovery_interfaces.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "net/transport/server_list.h"
#include "platform/local_addresses.h"
#include "platform/registry.h"

namespace net {
namespace {

// These characters both split entries and are trimmed from the ends of the whole setting.
constexpr std::string_view kSeparators = ",; \t\r\n";
constexpr std::size_t kMaxSettingBytes = 4095;

bool IsLoopback(std::uint32_t addressNetOrder) {
    // The first byte in memory is the first part of the dotted form, whatever the machine's byte order.
    unsigned char first = 0;
    std::memcpy(&first, &addressNetOrder, 1);
    return first == 127;
}

// Text made only of separators yields an empty view, which the caller treats like a missing
// setting.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kSeparators);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSeparators) - first + 1);
}

// Only ASCII capitals are folded, and the length must be exactly four, so " NoNe " matches only
// after trimming.
bool IsNone(std::string_view text) {
    constexpr std::string_view kNone = "none";
    return text.size() == kNone.size() && std::equal(text.begin(), text.end(), kNone.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

// A linear search keeps the first occurrence and its position, so output order follows input
// order.
void AddOnce(std::vector<std::uint32_t>& out, std::uint32_t address) {
    if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
}

}  // namespace

bool ParseDottedIpv4(std::string_view text, std::uint32_t& addressNetOrder) {
    unsigned char bytes[4] = {};
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        const std::size_t start = at;
        unsigned value = 0;
        // At most three digits are read per part, so "0004" stops after three and then fails on
        // the next character; values up to 999 are rejected by the range check below.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3) {
            value = value * 10 + unsigned(text[at] - '0');
            ++at;
        }
        const std::size_t digits = at - start;
        // A lone "0" passes, but "01" fails the leading-zero rule.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
        bytes[part] = static_cast<unsigned char>(value);
    }
    if (at != text.size()) return false;
    // Bytes are copied in dotted order, so the first part is the first byte in memory, which is
    // network order.
    std::memcpy(&addressNetOrder, bytes, sizeof bytes);
    return true;
}

std::vector<std::uint32_t> DiscoveryInterfaces(std::optional<std::string_view> setting,
                                               std::span<const std::uint32_t> local) {
    std::vector<std::uint32_t> out;
    // A missing value and a blank one both end in the local-address branch.
    const std::string_view text = setting ? Trimmed(*setting) : std::string_view();
    if (text.empty()) {
        for (std::uint32_t a : local) {
            if (!IsLoopback(a)) AddOnce(out, a);
        }
        return out;
    }
    if (IsNone(text)) return out;
    std::size_t at = 0;
    while (at < text.size()) {
        // find_first_of gives npos on the last entry; min clamps that to the text's end.
        const std::size_t end = std::min(text.find_first_of(kSeparators, at), text.size());
        std::uint32_t address = 0;
        // end > at skips empty entries between consecutive separators. Any 127.x.x.x address is
        // accepted even when absent from local.
        if (end > at && ParseDottedIpv4(text.substr(at, end - at), address) &&
            (IsLoopback(address) || std::find(local.begin(), local.end(), address) != local.end()))
            AddOnce(out, address);
        // Steps over exactly one separator; a run of them produces empty entries that the check
        // above drops.
        at = end + 1;
    }
    return out;
}

std::vector<std::uint32_t> LoadDiscoveryInterfaces() {
    std::optional<std::string> setting;
    // The machine hive is read before the user's, and a later non-empty value overwrites, so the
    // user's wins. An empty user value falls back to the machine's.
    for (platform::Hive hive : {platform::Hive::LocalMachine, platform::Hive::CurrentUser}) {
        std::string text;
        if (platform::RegistryReadString(hive, kSettingsKey, kDiscoveryInterfacesValue, text, kMaxSettingBytes) &&
            !text.empty())
            setting = std::move(text);
    }
    const std::vector<std::uint32_t> local = platform::LocalIpv4Addresses();
    return DiscoveryInterfaces(setting ? std::optional<std::string_view>(*setting) : std::nullopt, local);
}

}  // namespace net
