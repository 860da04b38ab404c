// The settings store: the Windows registry on Windows; on Linux a file-backed store with the same two
// hives. Keys are backslash-separated paths under a hive ("SOFTWARE\Brantwell\VeltranaExcel") and,
// like the registry, key and value names compare without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class Hive { LocalMachine, CurrentUser };

// Reads a text value of at most maxBytes bytes (longer values are cut). Returns false when the key or
// the value does not exist or cannot be read as text.
bool RegistryReadString(Hive hive, std::string_view key, std::string_view name, std::string& out,
                        std::size_t maxBytes = 511);

// Writes a text value (REG_SZ), creating the key when needed. Returns false on failure.
bool RegistryWriteString(Hive hive, std::string_view key, std::string_view name, std::string_view value);

// Deletes a value. Returns true when the value is gone afterwards.
bool RegistryDeleteValue(Hive hive, std::string_view key, std::string_view name);

// 32-bit number values (REG_DWORD). The Linux store keeps them as decimal text. Reading fails for a
// value of another type; writing needs the key to exist (RegistryCreateKey makes it).
bool RegistryReadNumber(Hive hive, std::string_view key, std::string_view name, std::uint32_t& out);
bool RegistryWriteNumber(Hive hive, std::string_view key, std::string_view name, std::uint32_t value);

// Whether the key exists, and creating it. In the Linux store keys exist implicitly, so both answer true.
bool RegistryKeyExists(Hive hive, std::string_view key);
bool RegistryCreateKey(Hive hive, std::string_view key);


}  // namespace platform
