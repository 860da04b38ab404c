// The HTTP road to a server: posting a record, downloading a file, and fetching a record with the
// server entry's credentials. Failures never raise: the reply is simply empty.
//
// Every exchange has one deadline (request_deadline.h): `budget` from now (zero: the default named at
// each function), cut to the calling thread's call deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/kexo_lib_host.h"
#include "net/transport/servers_def.h"

namespace net {

inline constexpr const char* kRecordAgent = "Brantwell Excel,Sep 17 2018";
inline constexpr const char* kDownloadAgent = "Brantwell VTSExcel";

// Posts the record to "/KEXO/b/<type>" (type = the record's first four bytes) on host:port. On a
// status of 200-299 the body (at most maxBytes, read in 4096-byte blocks) is returned in reply;
// otherwise reply is empty. False when nothing could be sent or the exchange failed. Default budget:
// RequestBudget().
bool HttpPostRecord(std::string_view host, std::uint16_t port, const std::vector<std::uint8_t>& record,
                    std::vector<std::uint8_t>& reply, std::size_t maxBytes = KexoLibHost::kMaxReplyBytes,
                    std::chrono::milliseconds budget = {});

// The host and port an HTTP post goes to: the connection's first entry, else the default server's
// connection. False when there is no host name.
bool HttpPostTarget(const KexoLibHost* connection, std::string& host, std::uint16_t& port);

// Downloads a path (or a full "http://" URL) from the server into localFile. On success serverText is
// "host", or "host:port" when the port is not 80. When status is given it receives the status the server
// answered with, or 0 when no answer came (no connection, a failed exchange). Default budget:
// LargeDownloadBudget().
bool HttpGetFile(const ServersDef& def, std::string_view pathOrUrl, const std::filesystem::path& localFile,
                 std::string& serverText, long* status = nullptr, std::chrono::milliseconds budget = {});

// How an authenticated fetch ended (the values are those callers have always compared against).
enum class AuthenticatedGet : int {
    kFailed = -1,   // the exchange failed; the error text says why
    kUnusable = 0,  // a bad status or an empty body
    kReceived = 1,  // the body is in the reply
};

// Fetches a record with Basic authorisation when the entry has a user name: kReceived with the body in
// reply, kUnusable, or kFailed (errorText says why; the caller turns it into an ".ERR" record).
// A redirect is refused (kFailed): the credentials must not follow it to another host. Default budget:
// RequestBudget().
AuthenticatedGet HttpGetRecordAuthenticated(const ServersDef& def, std::string_view path, std::vector<std::uint8_t>& reply,
                               std::string& errorText, std::size_t maxBytes = KexoLibHost::kMaxReplyBytes,
                               std::chrono::milliseconds budget = {});

// Percent-encodes the bytes that cannot stand in an HTTP request line (space and other control
// bytes, "#", bytes above 0x7E); everything else, "&", "=" and "%" included, is kept as built.
std::string EscapeRequestPath(std::string_view path);

// Splits "http://host[:port]/path". False when the text names no server.
bool SplitHttpUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string& path);

}  // namespace net
