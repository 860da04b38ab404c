/*
 * Starts Winsock 2.0 for the process and stops it; each successful start needs a matching stop.
 */
#include <winsock2.h>

#include "platform/sockets.h"

namespace platform {

bool StartSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 0), &data) == 0;
}

void StopSockets() { WSACleanup(); }

}  // namespace platform
