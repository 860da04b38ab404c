// Fuzz target: any text as a host specification (it may come from a worksheet cell).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/transport/host_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    net::HostSpec spec = net::ParseHostSpec(text);
    for (const net::HostEntry& e : spec.entries) {
        if (e.name.size() > net::kHostNameMax) __builtin_trap();
    }
    if (spec.group.size() > net::kHostNameMax) __builtin_trap();
    return 0;
}
