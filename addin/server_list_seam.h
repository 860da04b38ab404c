// Where loading the settings meets the server list. The server definitions live with the connection
// code; until it is built these do nothing (see pending_net.cpp).
#pragma once

namespace addin {

// Reads the local machine's "Server", the numbered "Server.%ld" definitions and the current user's
// "Server" into the process-wide server list.
void LoadServerDefinitions();

// Adds the developer's "This PC" server to the server list.
void AddThisPcServer();

}  // namespace addin
