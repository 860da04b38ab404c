// Runs under Wine against its registry: text values round trip, names ignore case, long values are cut,
// and non-text values are not read as text.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/registry.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

}  // namespace

// Each failed check is printed and counted, and any failure makes the exit code 1. The first write
// creates the test key under the current user, and the end removes it.
int main() {
    using platform::Hive;
    const char* key = "Software\\BrantwellVeltranaTest\\VeltranaExcel";
    std::string out;
    Check(!platform::RegistryReadString(Hive::CurrentUser, key, "RunOptions", out), "missing value reads as absent");
    Check(platform::RegistryWriteString(Hive::CurrentUser, key, "RunOptions", "9"), "write");
    // Registry key and value names ignore case, so the differently cased path and name must find
    // the same value.
    Check(platform::RegistryReadString(Hive::CurrentUser, "SOFTWARE\\brantwellveltranatest\\veltranaexcel",
                                       "RUNOPTIONS", out) && out == "9",
          "read back ignoring case");
    const std::string longText(700, 'x');
    Check(platform::RegistryWriteString(Hive::CurrentUser, key, "Long", longText), "write long");
    // The 700-byte value is stored whole. Reading without a size limit is expected to give only
    // its first 511 bytes.
    Check(platform::RegistryReadString(Hive::CurrentUser, key, "Long", out) && out == std::string(511, 'x'),
          "long value cut at 511 bytes");

    // The raw API stores a REG_DWORD under the same key, and RegistryReadString must then refuse
    // it as not text.
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &handle) == ERROR_SUCCESS) {
        const DWORD number = 4;
        RegSetValueExA(handle, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        RegCloseKey(handle);
    }
    Check(!platform::RegistryReadString(Hive::CurrentUser, key, "Number", out), "a number is not text");

    Check(platform::RegistryDeleteValue(Hive::CurrentUser, key, "RunOptions"), "delete");
    Check(!platform::RegistryReadString(Hive::CurrentUser, key, "RunOptions", out), "deleted");
    // Deleting a value that is already gone still reports success.
    Check(platform::RegistryDeleteValue(Hive::CurrentUser, key, "RunOptions"), "deleting again succeeds");

    // The child key is removed before its parent, because RegDeleteKeyA does not delete a key that
    // still has subkeys.
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\BrantwellVeltranaTest");
    if (failures == 0) std::printf("registry ok\n");
    return failures == 0 ? 0 : 1;
}
