// The file-backed settings store of the Linux workbench: both hives in one text file.
//
// File format (one entry per line, UTF-8 agnostic: values are bytes):
//
//   VeltranaRegistry 1
//   HKLM<TAB>SOFTWARE\Brantwell\VeltranaExcel<TAB>FuncFlags<TAB>4
//   HKCU<TAB>SOFTWARE\Brantwell\VeltranaExcel<TAB>RunOptions<TAB>9
//
// The hive is HKLM or HKCU; key, name and value follow, separated by tabs. In key, name and value the
// bytes '%', tab, carriage return, line feed and every other byte below 0x20 or equal to 0x7f are
// written as %XX (two upper-case hex digits), so every entry stays on one line. Reading is lenient:
// a missing header, unknown hives, lines with too few fields and bad %-escapes are skipped or taken
// literally, and when an entry appears twice the later one wins. Keys and names compare without
// regard to ASCII case; leading and trailing backslashes of a key are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace platform::posix {

struct RegistryEntry {
    Hive hive;
    std::string key;
    std::string name;
    std::string value;
};

class RegistryStore {
public:
    // Parses file contents; never fails (unreadable lines are skipped).
    static RegistryStore Parse(std::string_view text);
    std::string Serialize() const;

    const std::string* Find(Hive hive, std::string_view key, std::string_view name) const;
    void Set(Hive hive, std::string_view key, std::string_view name, std::string_view value);
    // Returns true when an entry was removed.
    bool Remove(Hive hive, std::string_view key, std::string_view name);

    const std::vector<RegistryEntry>& entries() const { return entries_; }

private:
    std::vector<RegistryEntry>::iterator Locate(Hive hive, std::string_view key, std::string_view name);
    std::vector<RegistryEntry> entries_;
};

// Where the workbench keeps its registry file: $VELTRANA_REGISTRY, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/BrantwellVeltrana/registry. Empty when no location can be formed.
std::string RegistryFilePath();

}  // namespace platform::posix
