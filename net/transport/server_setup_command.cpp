// "Configure &Server": the server setup dialog is not built yet, so it is not shown. The server list
// itself is read from the registry with the settings.
#include "base/trace.h"
#include "net/transport/server_setup_exports.h"
#include "xl/boundary.h"

namespace net {

int RunServerSetupDialog() {
    base::TraceWrite("Server setup dialog: not available in this build\n");
    return 0;
}

}  // namespace net

XLL_EXPORT int XLL_CALL fSetupServer() {
    return xl::GuardedCommand("fSetupServer", [] {
        xl::TraceNotBuilt("fSetupServer");
        return 0;
    });
}
