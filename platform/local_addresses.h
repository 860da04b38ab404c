// The machine's own IPv4 addresses, as its network interfaces list them: getifaddrs on POSIX systems,
// GetAdaptersAddresses on Windows.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Every IPv4 address of an interface that is up, loopback included, each once and in the order the system lists
// them, in network byte order (as socket.h takes them). Empty when the list cannot be read.
std::vector<std::uint32_t> LocalIpv4Addresses();

}  // namespace platform
