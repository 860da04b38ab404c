/*
 * Holds the worksheet receive time-out in an atomic so that calculation threads can read it while
 * settings load or change. Set values below 1 fall back to 30, and loaded values outside 1 to 3600
 * leave the current one unchanged.
 */
#include "net/transport/transport_settings.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "net/transport/server_list.h"
#include "platform/registry.h"

namespace net {
namespace {
std::atomic<int> g_timeout{kDefaultWorksheetReceiveTimeout};
}

int WorksheetReceiveTimeoutSeconds() { return g_timeout.load(); }

void SetWorksheetReceiveTimeoutSeconds(int seconds) {
    g_timeout.store(seconds >= 1 ? seconds : kDefaultWorksheetReceiveTimeout);
}

void LoadTransportSettings() {
    for (platform::Hive hive : {platform::Hive::LocalMachine, platform::Hive::CurrentUser}) {
        std::string text;
        if (platform::RegistryReadString(hive, kSettingsKey, "RequestTimeout", text, 511) && !text.empty()) {
            long v = std::strtol(text.c_str(), nullptr, 10);
            if (v >= 1 && v <= 3600) g_timeout.store(static_cast<int>(v));
        }
    }
}

}  // namespace net
