// Executing a KexoLibClient's request on the host it is attached to, and loading the answer into it.
#pragma once

#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/kexo_lib_host.h"

namespace net {

// Sends the client's transmit records to its host and loads the reply (answer record, array, end of
// data, or the numbers of an error reply into error). Returns 1 on success, 0 on failure with error
// filled. A client without a host fails with LogicalError 4 ("No Host has been specified"). When the
// client's or the host's trace flag is on the exchange goes to the client trace file. The whole
// exchange ends by one deadline: the client's receive time-out from now (kLongestReplyWait when it has
// none), or the calling thread's call deadline when that comes first.
int ExecuteClient(KexoLibClient& client, KexoLibErrorBlock& error, const ExchangeOptions* options = nullptr);

// Loads an answer record as the client's reply the way an exchange would (used for cached answers).
void LoadReplyRecord(KexoLibClient& client, ByteRange record);

}  // namespace net
