// The settings store on Windows: text values (REG_SZ) in HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {
namespace {

// Any hive other than LocalMachine maps to the current user's hive.
HKEY RootOf(Hive hive) { return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Owns one open registry handle and closes it on destruction. Copying is deleted so the handle is
// closed exactly once, and out() lets the open and create calls fill the handle in place.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

// Accepts REG_SZ and REG_EXPAND_SZ, the latter returned unexpanded. Returns false when the key or
// value is missing, has another type, or is still growing after four reads. out is changed only on
// success.
bool RegistryReadString(Hive hive, std::string_view key, std::string_view name, std::string& out,
                        std::size_t maxBytes) {
    const std::string keyText(key);
    const std::string nameText(name);
    Key handle;
    if (RegOpenKeyExA(RootOf(hive), keyText.c_str(), 0, KEY_QUERY_VALUE, handle.out()) != ERROR_SUCCESS) return false;

    // Ask for the size first so that a value longer than maxBytes is read whole and then cut.
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExA(handle.get(), nameText.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    std::vector<char> data;
    for (int attempt = 0; attempt < 4; ++attempt) {  // the value may grow between the two queries
        data.assign(static_cast<std::size_t>(size) + 1, '\0');
        DWORD got = size;
        rc = RegQueryValueExA(handle.get(), nameText.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &got);
        // On ERROR_MORE_DATA, got holds the size now needed, and the next try allocates that much.
        if (rc == ERROR_MORE_DATA) {
            size = got;
            continue;
        }
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
        data.resize(got);  // stored data need not end with a NUL; the text ends at the first one
        std::string_view text(data.data(), data.size());
        text = text.substr(0, text.find('\0'));
        // For example, stored bytes "abc\0x" with maxBytes 2 give "ab".
        out.assign(text.substr(0, maxBytes));
        return true;
    }
    return false;
}

// Creates the key path if it is missing and stores REG_SZ including its terminating NUL, hence
// size + 1. An empty key or name is refused, but an empty value is stored.
bool RegistryWriteString(Hive hive, std::string_view key, std::string_view name, std::string_view value) {
    if (name.empty() || key.empty()) return false;
    const std::string keyText(key);
    const std::string nameText(name);
    const std::string valueText(value);
    Key handle;
    if (RegCreateKeyExA(RootOf(hive), keyText.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, handle.out(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(handle.get(), nameText.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(valueText.c_str()),
                          static_cast<DWORD>(valueText.size() + 1)) == ERROR_SUCCESS;
}

// A missing key and a missing value both count as success, so deleting twice returns true.
bool RegistryDeleteValue(Hive hive, std::string_view key, std::string_view name) {
    const std::string keyText(key);
    const std::string nameText(name);
    Key handle;
    const LONG open = RegOpenKeyExA(RootOf(hive), keyText.c_str(), 0, KEY_SET_VALUE, handle.out());
    if (open == ERROR_FILE_NOT_FOUND) return true;
    if (open != ERROR_SUCCESS) return false;
    const LONG rc = RegDeleteValueA(handle.get(), nameText.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// Only a REG_DWORD of exactly four bytes is accepted; out is left unchanged otherwise.
bool RegistryReadNumber(Hive hive, std::string_view key, std::string_view name, std::uint32_t& out) {
    const std::string keyText(key);
    const std::string nameText(name);
    Key handle;
    if (RegOpenKeyExA(RootOf(hive), keyText.c_str(), 0, KEY_QUERY_VALUE, handle.out()) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(handle.get(), nameText.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return false;
    out = value;
    return true;
}

// Unlike RegistryWriteString, this needs the key to exist already, because it opens rather than
// creates it.
bool RegistryWriteNumber(Hive hive, std::string_view key, std::string_view name, std::uint32_t value) {
    const std::string keyText(key);
    const std::string nameText(name);
    Key handle;
    if (RegOpenKeyExA(RootOf(hive), keyText.c_str(), 0, KEY_SET_VALUE, handle.out()) != ERROR_SUCCESS) return false;
    const DWORD data = value;
    return RegSetValueExA(handle.get(), nameText.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

// The key is opened with query access, so a key that exists but cannot be read reports as absent.
bool RegistryKeyExists(Hive hive, std::string_view key) {
    const std::string keyText(key);
    Key handle;
    return RegOpenKeyExA(RootOf(hive), keyText.c_str(), 0, KEY_QUERY_VALUE, handle.out()) == ERROR_SUCCESS;
}

// Creates any missing intermediate keys, and also succeeds when the key already exists.
bool RegistryCreateKey(Hive hive, std::string_view key) {
    if (key.empty()) return false;
    const std::string keyText(key);
    Key handle;
    return RegCreateKeyExA(RootOf(hive), keyText.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, handle.out(),
                           nullptr) == ERROR_SUCCESS;
}

}  // namespace platform
