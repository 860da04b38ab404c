// "Configure &Server" (fSetupServer): the server list dialog, also shown when the add-in is added through the
// Add-In Manager.
#include "base/trace.h"
#include "net/setup/server_setup_exports.h"
#include "net/setup/server_setup_presenter.h"
#include "resources/dialog_ids.h"
#include "ui/dialogs.h"
#include "xl/boundary.h"

namespace net {

int RunServerSetupDialog() {
    ServerSetupPresenter presenter;
    const int result = ui::RunModal(IDD_SERVER_SETUP, presenter);
    base::TraceWritef("Server setup dialog closed with %d\n", result);
    return result;
}

}  // namespace net

XLL_EXPORT int XLL_CALL fSetupServer() {
    return xl::GuardedCommand("fSetupServer", [] {
        xl::EnsureAddinStarted();
        net::RunServerSetupDialog();
        return 1;
    });
}
