// The server setup dialog is not built yet: it is not shown. The server list itself comes from the
// connection code (net/transport).
#include <filesystem>

#include "addin/boundary.h"
#include "addin/exports.h"
#include "addin/pending.h"
#include "addin/server_list_seam.h"
#include "addin/server_setup_seam.h"
#include "addin/brantwell_veltrana_app.h"
#include "addin/trace.h"
#include "net/transport/server_list.h"
#include "pinboard/pinboard_catalogue.h"
#include "net/transport/transport_trace.h"

namespace addin {

void LoadServerDefinitions() {
    net::SetTransportTraceSink(&TraceWrite);
    net::ServerList::Instance().SetDataFolderProvider([] { return std::filesystem::path(TheApp().DataFolder()); });
    pinboard::InstallCatalogueServerHooks();
    net::ServerList::Instance().LoadDefinitions();
}

void AddThisPcServer() { net::ServerList::Instance().AddLocalMachineEntry(); }

int RunServerSetupDialog() {
    TracePending("Server setup dialog");
    return 0;
}

}  // namespace addin

using namespace addin;

XLL_EXPORT int XLL_CALL fSetupServer() {
    return GuardedCommand("fSetupServer", [] {
        TracePending("fSetupServer");
        return 0;
    });
}
