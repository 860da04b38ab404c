// Secrets protected with the data-protection service for the current user. The stored text is the
// marker "dpapi1:" followed by the protected blob in hexadecimal, so it stays a plain registry string
// and values written before protection existed are still recognised as plain text.
#include "platform/protect.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

namespace platform {
namespace {

constexpr std::string_view kMarker = "dpapi1:";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ProtectSecret(std::string_view plain) {
    if (plain.empty()) return {};
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, L"Veltrana", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return {};  // never fall back to storing the secret in clear
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text(kMarker);
    text.reserve(kMarker.size() + out.cbData * 2);
    for (DWORD i = 0; i < out.cbData; ++i) {
        text.push_back(kHex[out.pbData[i] >> 4]);
        text.push_back(kHex[out.pbData[i] & 15]);
    }
    ::LocalFree(out.pbData);
    return text;
}

bool UnprotectSecret(std::string_view stored, std::string& plain, bool& wasPlain) {
    plain.clear();
    wasPlain = false;
    if (stored.substr(0, kMarker.size()) != kMarker) {
        plain.assign(stored);
        wasPlain = !stored.empty();
        return true;
    }
    std::string_view hex = stored.substr(kMarker.size());
    if (hex.size() % 2 != 0) return false;
    std::vector<BYTE> blob(hex.size() / 2);
    for (size_t i = 0; i < blob.size(); ++i) {
        int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        blob[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    plain.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return true;
}

bool RestrictFileToOwner(const std::string&) { return true; }  // the registry carries its own ACLs

}  // namespace platform
