// Per-thread start-up of the sockets library. Windows needs WSAStartup on every thread that opens
// sockets before its first use (counted: each successful start is matched by one stop); elsewhere
// these do nothing.
#pragma once

namespace platform {

// Starts the sockets library version 2.0 for the caller. Returns false on failure (callers ignore it:
// a later socket call then fails and reports).
bool StartSockets();

// Ends one successful StartSockets.
void StopSockets();

}  // namespace platform
