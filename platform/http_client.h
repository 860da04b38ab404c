// One HTTP exchange: WinINet on Windows (which honours the system proxy settings), libcurl elsewhere.
// The callers build agent text, verb, path and headers; this layer only moves the bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct HttpRequest {
    std::string agent;      // the user-agent text
    std::string host;
    std::uint16_t port = 80;
    std::string verb;       // "GET" or "POST"
    std::string path;       // sent as given (callers escape what must be escaped)
    std::string headers;    // extra header lines, each ending in "\r\n"
    const std::uint8_t* body = nullptr;
    std::size_t bodyLength = 0;
    // No activity for this long ends the exchange as a failure, so that a silent server cannot hold a
    // caller forever. Connecting has the same bound.
    int idleTimeoutSeconds = 60;
    // When set, the whole exchange (connecting, sending, the status line and every body byte) ends by
    // this point in time as a failure: a server that trickles its answer cannot stretch it.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // A redirect (status 300-399) is never followed and ends the exchange as a failure ("redirect
    // refused"). Requests that carry credentials set it: they must reach no other host.
    bool refuseRedirects = false;
};

struct HttpResponse {
    bool completed = false;  // false: the exchange failed (the "exception"); error says why
    bool timedOut = false;   // the failure was the deadline
    long status = 0;         // the status code when completed
    std::string error;
};

// Receives the body in blocks of at most 4096 bytes, only for a status of 200 to 299. Returning false
// stops reading; the exchange still counts as completed.
using HttpBodyBlock = std::function<bool(const std::uint8_t* data, std::size_t length)>;

// Sends the request (any content type accepted, no cached answers) and feeds the body to onBlock.
HttpResponse HttpSend(const HttpRequest& request, const HttpBodyBlock& onBlock);

inline constexpr std::size_t kHttpBlockSize = 4096;

}  // namespace platform
