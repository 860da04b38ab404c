// HTTP/1.1 requests as the routes see them (read off the socket by Boost.Beast), and the responses the server writes.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refserver/fault_modes.h"

namespace refserver {

inline constexpr size_t kMaxHttpHead = 64 * 1024;
inline constexpr size_t kMaxHttpBody = 64 * 1024 * 1024;

struct HttpRequest {
    std::string method;
    std::string path;   // the target before "?", percent-decoded
    std::string query;  // the raw text after "?"
    int minor_version = 1;
    std::map<std::string, std::string> headers;  // names in lower case, values without leading/trailing blanks
    std::string body;

    const std::string* Header(const std::string& lower_name) const;
    bool KeepAlive() const;
    // Query pairs in order; each key and value percent-decoded after splitting at "&" and the first "=".
    std::vector<std::pair<std::string, std::string>> QueryPairs() const;
};

using ParsedHttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

// The request as the routes see it, from the message the HTTP parser read; nullopt for a version other than
// HTTP/1.0 and HTTP/1.1. An absolute target "http://host:port/path?query" is reduced to its path and query.
std::optional<HttpRequest> ToHttpRequest(ParsedHttpRequest&& message);

struct HttpResponse {
    int status = 200;
    std::string content_type = "application/octet-stream";
    std::string body;
    std::vector<std::pair<std::string, std::string>> extra_headers;
    Fault fault;  // applied by the connection when it sends the response
};

std::string ReasonPhrase(int status);
// Status line and headers with the given Content-Length.
std::string ResponseHead(const HttpResponse& r, size_t content_length, bool keep_alive);

// Decodes "%XX" sequences; a "%" not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text);
// Standard Base64 (with "=" padding); nullopt for text that is not Base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace refserver
