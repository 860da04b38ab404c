// Parsing of "HKCU\Software\Brantwell\VeltranaExcel\Name=Value" settings given on a command line.
#include "tools/xlhost/registry_assignment.h"

#include <cctype>

namespace xlhost {

using platform::Hive;
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool HiveFromName(std::string_view name, Hive& hive) {
    if (EqualsNoCase(name, "HKCU") || EqualsNoCase(name, "HKEY_CURRENT_USER")) {
        hive = Hive::CurrentUser;
        return true;
    }
    if (EqualsNoCase(name, "HKLM") || EqualsNoCase(name, "HKEY_LOCAL_MACHINE")) {
        hive = Hive::LocalMachine;
        return true;
    }
    return false;
}

}  // namespace

bool ParseRegistryAssignment(std::string_view text, Hive& hive, std::string& key, std::string& name,
                             std::string& value) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view path = text.substr(0, eq);

    const std::size_t firstSlash = path.find('\\');
    if (firstSlash == std::string_view::npos) return false;
    Hive parsedHive;
    if (!HiveFromName(path.substr(0, firstSlash), parsedHive)) return false;

    const std::size_t lastSlash = path.rfind('\\');
    const std::string_view parsedName = path.substr(lastSlash + 1);
    if (parsedName.empty() || lastSlash == firstSlash) return false;  // no name, or no key below the hive
    const std::string_view parsedKey = path.substr(firstSlash + 1, lastSlash - firstSlash - 1);
    if (parsedKey.empty()) return false;

    hive = parsedHive;
    key.assign(parsedKey);
    name.assign(parsedName);
    value.assign(text.substr(eq + 1));
    return true;
}

}  // namespace xlhost
