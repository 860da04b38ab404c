// Login credentials a host connection sends after its greeting. Copies are deep; the password is never
// written to a trace (see client_trace.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace net {

struct KexoLibAuthoriseRequest {
    static constexpr std::size_t kUserNameMax = 132;
    static constexpr std::size_t kPasswordMax = 345;
    static constexpr std::size_t kLoginTextMax = 132;

    std::string userName;    // cut to kUserNameMax
    std::string password;    // cut to kPasswordMax
    std::string loginText;   // the further login text (field 20), cut to kLoginTextMax
    std::string identity;    // the client identity text
    std::array<std::uint8_t, 32> credentialBlock{};
    std::int32_t option = 0;

    void SetUserName(std::string_view v) { userName.assign(v.substr(0, kUserNameMax)); }
    void SetPassword(std::string_view v) { password.assign(v.substr(0, kPasswordMax)); }
    void SetLoginText(std::string_view v) { loginText.assign(v.substr(0, kLoginTextMax)); }
    bool operator==(const KexoLibAuthoriseRequest& other) const = default;
    bool HasCredentialBlock() const {
        for (std::uint8_t b : credentialBlock) if (b != 0) return true;
        return false;
    }
};

}  // namespace net
