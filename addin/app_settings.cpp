// Settings of the application object: FuncFlags and RunOptions from the registry, and the data folder.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "addin/brantwell_veltrana_app.h"
#include "addin/startup.h"
#include "net/transport/server_list.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace addin {
namespace {

constexpr std::size_t kMaxSettingText = 511;

// Reads a decimal setting; a missing or empty value leaves field unchanged. Like the C library's decimal
// conversion, leading blanks are skipped and conversion stops at the first non-digit ("abc" is 0); values
// beyond 32 bits are held at the nearest limit.
bool ReadDecimalSetting(platform::Hive hive, std::string_view name, std::atomic<std::int32_t>& field) {
    std::string text;
    if (!platform::RegistryReadString(hive, kSettingsKey, name, text, kMaxSettingText) || text.empty()) return false;
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) value = std::numeric_limits<std::int32_t>::min();
    field.store(static_cast<std::int32_t>(value));
    return true;
}

std::string DataFolderCandidate() {
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData) return {};
    return platform::JoinPath(platform::JoinPath(appData, "Brantwell"), "VTSExcel");
}

}  // namespace

std::string FindDataFolder() {
    // Only the application-data folder is searched: a "Brantwell\VTSExcel" folder below whatever folder
    // Excel happens to run in (a downloaded workbook's folder, say) must not take the add-in's files.
    std::string candidate = DataFolderCandidate();
    return platform::IsDirectory(candidate) ? candidate : std::string();
}

void CBrantwellVeltranaApp::LoadSettings() {
    if (ReadDecimalSetting(platform::Hive::LocalMachine, "FuncFlags", funcFlags) &&
        (funcFlags.load() & kFuncFlagDeveloperMode) && !IsTracing()) {
        TraceOpen();
    }
    ReadDecimalSetting(platform::Hive::LocalMachine, "RunOptions", runOptions);
    ReadDecimalSetting(platform::Hive::CurrentUser, "RunOptions", runOptions);

    InstallSubsystems();
    net::ServerList::Instance().LoadDefinitions();
    if (funcFlags.load() & kFuncFlagDeveloperMode) net::ServerList::Instance().AddLocalMachineEntry();

    if (DataFolder().empty()) {
        EnsureDataFolder();
        SetDataFolder(FindDataFolder());
    }
}

void CBrantwellVeltranaApp::EnsureDataFolder() {
    if (!DataFolder().empty()) return;
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData) return;
    const std::string parent = platform::JoinPath(appData, "Brantwell");
    platform::CreateDirectoryIfMissing(parent);  // failures are ignored: the folder then stays empty
    platform::CreateDirectoryIfMissing(platform::JoinPath(parent, "VTSExcel"));
}

}  // namespace addin
