#include "addin/startup.h"

#include <filesystem>
#include <mutex>

#include "addin/app_setup_environment.h"
#include "addin/brantwell_veltrana_app.h"
#include "base/app_services.h"
#include "base/trace.h"
#include "chips/debug_chip.h"
#include "net/transport/byte_counters.h"
#include "net/transport/server_list.h"
#include "net/transport/transport_trace.h"
#include "pinboard/pinboard_catalogue.h"
#include "pinboard/pinboard_performance.h"
#include "xl/value_pool.h"

namespace addin {

void InstallApplication() {
    CBrantwellVeltranaApp& app = TheApp();
    base::InstallAppServices(&app);
    base::SetTraceSink(&app);
    InstallSetupEnvironment(app);
}

void InstallSubsystems() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        InstallApplication();
        net::SetTransportTraceSink(&base::TraceWrite);
        net::ServerList::Instance().SetDataFolderProvider([] { return std::filesystem::path(TheApp().DataFolder()); });
        pinboard::InstallCatalogueServerHooks();

        xl::RegisterMemoryCounters();
        net::RegisterNetworkCounters();
        pinboard::RegisterPinboardCounters();
        chips::RegisterChipCounters();
    });
}

namespace {
// Excel's first call arrives through a boundary guard, which starts the installed services.
const bool g_installedAtLoad = (InstallApplication(), true);
}  // namespace

}  // namespace addin
