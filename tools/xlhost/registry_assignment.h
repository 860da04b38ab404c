// The --reg option's settings: "HKCU\\Software\\Brantwell\\VeltranaExcel\\Name=Value" (or "HKLM\\...").
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace xlhost {

// The hive is HKCU/HKLM (or HKEY_CURRENT_USER/HKEY_LOCAL_MACHINE, any case); the text is split at its first
// "=", and the name is what follows the last backslash before it. Returns false when the hive prefix,
// the key, the name or the "=" is missing.
bool ParseRegistryAssignment(std::string_view text, platform::Hive& hive, std::string& key, std::string& name,
                             std::string& value);

}  // namespace xlhost
