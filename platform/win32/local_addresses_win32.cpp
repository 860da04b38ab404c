#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <algorithm>

#include "platform/local_addresses.h"

namespace platform {

std::vector<std::uint32_t> LocalIpv4Addresses() {
    std::vector<std::uint32_t> out;
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The adapter list is a chain of structures inside one buffer; 8-byte units keep them aligned. The list can
    // grow between the size query and the call, hence a few tries.
    std::vector<std::uint64_t> buffer(2048);
    ULONG size = static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t));
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        result = ::GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == ERROR_BUFFER_OVERFLOW) buffer.resize(size / sizeof(std::uint64_t) + 1);
    }
    if (result != NO_ERROR) return out;
    for (const IP_ADAPTER_ADDRESSES* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = adapter->FirstUnicastAddress; u; u = u->Next) {
            const SOCKADDR* sa = u->Address.lpSockaddr;
            if (!sa || sa->sa_family != AF_INET) continue;
            const std::uint32_t a = reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr;
            if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
        }
    }
    return out;
}

}  // namespace platform
