// What the subsystems ask of the add-in as a whole: its start-up, its settings, its data folder, the
// count of requests and the background task queue. The add-in installs its application object here when
// it starts; programs that install nothing get plain defaults: no data folder,
// default settings, tasks run by a queue of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/back_task.h"

namespace base {

// RunOptions bits.
constexpr std::int32_t kRunOptionLocalProcessing = 1;       // "Enable local processing"
constexpr std::int32_t kRunOptionLocalDiskCache = 2;        // "Use local disk to store cache. (SSD recommended)"
constexpr std::int32_t kRunOptionSendUsage = 4;             // "Send usage information to Brantwell"
constexpr std::int32_t kRunOptionIgnoreServerOverride = 8;  // "Ignore Server Overrides (rarely enabled)"
// FuncFlags bit: developer mode.
constexpr std::int32_t kFuncFlagDeveloperMode = 4;

// The add-in's settings key, in both hives.
inline constexpr std::string_view kSettingsKey = "SOFTWARE\\Brantwell\\VeltranaExcel";
inline constexpr std::string_view kChipSettingsKey = "SOFTWARE\\Brantwell\\VeltranaExcel\\Chip";

class AppServices {
public:
    virtual ~AppServices() = default;

    // Runs the add-in's one-time start-up; every entry from Excel calls it first. Cheap after the first.
    virtual void EnsureStarted() = 0;

    // Settings, read on calculation threads without locks.
    virtual std::int32_t RunOptions() const = 0;
    virtual std::int32_t FuncFlags() const = 0;

    // Reads the settings and the server list from the registry again.
    virtual void LoadSettings() = 0;

    // The data folder, or empty when there is none; EnsureDataFolder creates it when missing.
    virtual std::string DataFolder() const = 0;
    virtual void EnsureDataFolder() = 0;

    // Counts one request sent to a server on behalf of a worksheet function.
    virtual void CountRequest() = 0;

    // The application's background task queue.
    virtual BackTaskQueue& BackTasks() = 0;
};

// Installs services (null: the defaults again). They must outlive every later call.
void InstallAppServices(AppServices* services);

// The installed services, or the defaults.
AppServices& App();

inline bool DeveloperMode() { return (App().FuncFlags() & kFuncFlagDeveloperMode) != 0; }

}  // namespace base
