// "Test Server" / "Test Connectivity" for one server: what the message box says. A server with a user name is
// reached over HTTP, so its test fetches "/echo.bin" with its credentials; any other gets a private connection
// and the native connection test.
#pragma once

#include <optional>
#include <string>

#include "net/transport/kexo_lib_host.h"
#include "net/transport/servers_def.h"
#include "ui/dialog_view.h"

namespace net {

struct ConnectionCheckMessage {
    std::string text;
    std::string caption;
    ui::MessageIcon icon = ui::MessageIcon::kNone;
};

// The message for a native connection test's result code.
ConnectionCheckMessage NativeTestMessage(ConnectionTest result);

// Runs the test; nullopt when there is nothing to say (an HTTP server that answered with a bad status).
std::optional<ConnectionCheckMessage> CheckConnection(ServersDef& def);

}  // namespace net
