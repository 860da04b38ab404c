/*
 * Two HTTP paths that fill a reply client. HttpPost copies the client's transmit bytes and posts
 * them to the target HttpPostTarget resolves. AuthenticatedHttpGet fetches a path with a server
 * entry's credentials and turns a failure into an ".ERR" record. Both reset the reply first.
 */
#include "net/transport/client_http.h"

#include <string>
#include <vector>

#include "net/transport/http_transport.h"

namespace net {

bool HttpPost(const KexoLibClient& client, KexoLibClient& reply, const KexoLibHost* connection) {
    // Reset before anything else, so an early false return (no target) still leaves an empty
    // reply.
    reply.Reset();
    std::string host;
    std::uint16_t port = 0;
    if (!HttpPostTarget(connection, host, port)) return false;
    ByteRange tx = client.TxBuffer();
    std::vector<std::uint8_t> record(tx.begin(), tx.end());
    std::vector<std::uint8_t> body;
    bool sent = HttpPostRecord(host, port, record, body);
    // A non-empty body is loaded even when the post reports failure.
    if (!body.empty()) reply.AttachTxBuffer(body.data(), body.size(), true);
    return sent;
}

AuthenticatedGet AuthenticatedHttpGet(const ServersDef& def, std::string_view path, KexoLibClient& reply) {
    std::vector<std::uint8_t> body;
    std::string error;
    const AuthenticatedGet rc = HttpGetRecordAuthenticated(def, path, body, error);
    reply.Reset();
    if (rc == AuthenticatedGet::kReceived) {
        reply.AttachTxBuffer(body.data(), body.size(), true);
    } else if (rc == AuthenticatedGet::kFailed) {
        reply.BeginRecord(".ERR");
        // The failure text is cut to 2000 characters and stored as field 20.
        reply.AddString(20, std::string_view(error).substr(0, 2000));
    }
    return rc;
}

}  // namespace net
