/*
 * Socket start-up and shutdown need no work here, so both do nothing.
 */
#include "platform/sockets.h"

namespace platform {

bool StartSockets() { return true; }
void StopSockets() {}

}  // namespace platform
