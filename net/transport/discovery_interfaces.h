// Which local addresses the local-network discovery grid listens on. The setting "DiscoveryInterfaces" under
// SOFTWARE\Brantwell\VeltranaExcel chooses them:
//   absent (or empty)   every IPv4 address of this machine outside 127.0.0.0/8
//   "none" (any case)   none: no discovery at all
//   otherwise           dotted IPv4 addresses separated by commas, semicolons or white space, e.g.
//                       "127.0.0.1" or "10.1.2.3; 192.168.5.20"; an entry that is not such an address, or not one
//                       of this machine's (127.0.0.0/8 always is), is left out without a word
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace net {

inline constexpr const char* kDiscoveryInterfacesValue = "DiscoveryInterfaces";

// Reads "a.b.c.d": exactly four decimal parts of 0 to 255, without signs, spaces or leading zeros (which some
// readers take for octal). The address in network byte order.
bool ParseDottedIpv4(std::string_view text, std::uint32_t& addressNetOrder);

// The addresses to listen on, in network byte order, each once, in the order of the setting (or of `local` when
// the setting is absent). `setting` is the value's text, nullopt when it does not exist; `local` the machine's own
// addresses (platform::LocalIpv4Addresses).
std::vector<std::uint32_t> DiscoveryInterfaces(std::optional<std::string_view> setting,
                                               std::span<const std::uint32_t> local);

// The same for the stored setting (the machine-wide key, then the user's, which wins) and this machine's
// addresses.
std::vector<std::uint32_t> LoadDiscoveryInterfaces();

}  // namespace net
