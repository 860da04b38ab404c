// The "LGIN" record a host sends right after its greeting.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "net/transport/authorise_request.h"

namespace net {

struct LoginFields {
    std::string_view identity;
    std::string_view secondText;  // field 5 when not empty
    std::uint32_t processId = 0;
    std::int32_t protocol = 2;
    std::int32_t clientNumber = 0;  // field 9 when positive
    const KexoLibAuthoriseRequest* credentials = nullptr;
};

// Fields in this order: 1 identity, 5 second text, 7 process id, 8 protocol, 9 client number; with
// credentials: 2 user name, 3 password (each when not empty), 20 login text, 1 identity again, 19 option
// (when not zero), 22 the 32-byte credential block (when any byte is set).
std::vector<std::uint8_t> BuildLoginRecord(const LoginFields& f);

}  // namespace net
