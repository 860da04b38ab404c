// The HTTP road for KexoLibClient requests: posting a client's record and fetching a record with a
// server entry's credentials. Failures never raise; the reply client is simply left empty (or, for a
// failed authenticated fetch, holds an ".ERR" record naming the failure).
#pragma once

#include <string_view>

#include "net/kexo_client.h"
#include "net/transport/http_transport.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/servers_def.h"

namespace net {

// Posts client's transmit record to the connection's host (else the default server's) and loads the
// answer body into reply as its transmit record, where the getters find it. False when nothing was
// sent or the exchange failed.
bool HttpPost(const KexoLibClient& client, KexoLibClient& reply, const KexoLibHost* connection);

// Fetches path with the entry's credentials. kReceived: reply holds the body; kUnusable: bad status or
// empty body; kFailed: reply holds a record ".ERR" with field 20 = the failure text.
AuthenticatedGet AuthenticatedHttpGet(const ServersDef& def, std::string_view path, KexoLibClient& reply);

}  // namespace net
