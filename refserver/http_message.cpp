/*
 * Turns messages parsed by Beast into HttpRequest: lower-cased header names, trimmed values, a
 * decoded path and a raw query. It also supplies the helpers the routes use: header lookup,
 * keep-alive, query splitting, percent and Base64 decoding. On the reply side it builds the status
 * line and headers, whose Content-Length the caller states apart from the body.
 */
#include "refserver/http_message.h"

namespace refserver {

namespace {
// Blanks are stripped at both ends, and a carriage return only at the end.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
// Returning -1 for a non-hex character lets PercentDecode leave a malformed escape as it stands.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Lookup is exact, so callers must pass a lower-case name to match the keys ToHttpRequest stores.
// The pointer lives as long as the request.
const std::string* HttpRequest::Header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? nullptr : &it->second;
}

// HTTP/1.0 stays open only when asked; HTTP/1.1 stays open unless "close" appears. Both search the
// lower-cased value as a substring, so a 1.0 request without the header gives false.
bool HttpRequest::KeepAlive() const {
    const std::string* c = Header("connection");
    const std::string v = c ? LowerAscii(*c) : std::string();
    if (minor_version == 0) return v.find("keep-alive") != std::string::npos;
    return v.find("close") == std::string::npos;
}

std::vector<std::pair<std::string, std::string>> HttpRequest::QueryPairs() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::string_view q = query;
    // The split at "&" happens before decoding, so "%26" stays inside a value. The empty pieces of
    // "a&&b" or of a trailing "&" are skipped.
    while (!q.empty()) {
        const auto amp = q.find('&');
        std::string_view piece = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        // Only the first "=" splits, so "20=p1=x" yields ("20", "p1=x"); a piece without "=" gets
        // an empty value.
        if (eq == std::string_view::npos)
            out.emplace_back(PercentDecode(piece), std::string());
        else
            out.emplace_back(PercentDecode(piece.substr(0, eq)), PercentDecode(piece.substr(eq + 1)));
    }
    return out;
}

std::optional<HttpRequest> ToHttpRequest(ParsedHttpRequest&& message) {
    HttpRequest out;
    // Beast's version() is major times ten plus minor, so 11 means HTTP/1.1.
    if (message.version() == 11)
        out.minor_version = 1;
    else if (message.version() == 10)
        out.minor_version = 0;
    else
        return std::nullopt;
    out.method = std::string(message.method_string());
    std::string_view target(message.target().data(), message.target().size());
    if (target.substr(0, 7) == "http://") {
        const auto slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    const auto qm = target.find('?');
    // Only the path is decoded here. The query stays raw so that QueryPairs can split it before
    // decoding.
    out.path = PercentDecode(target.substr(0, qm));
    out.query = qm == std::string_view::npos ? std::string() : std::string(target.substr(qm + 1));
    for (const auto& field : message) {
        const auto name = field.name_string();
        const auto value = field.value();
        // When a header name repeats, the later value replaces the earlier one in the map.
        out.headers[LowerAscii(std::string_view(name.data(), name.size()))] =
            std::string(Trim(std::string_view(value.data(), value.size())));
    }
    out.body = std::move(message.body());
    return out;
}

std::string ReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        // An unlisted status still gets a non-empty reason phrase.
        default: return "Status";
    }
}

// The length comes from the argument, not from r.body. Extra headers follow the fixed ones in
// their order, and a blank line ends the head.
std::string ResponseHead(const HttpResponse& r, size_t content_length, bool keep_alive) {
    std::string h = "HTTP/1.1 " + std::to_string(r.status) + " " + ReasonPhrase(r.status) + "\r\n";
    h += "Server: vts-server\r\n";
    h += "Content-Type: " + r.content_type + "\r\n";
    h += "Content-Length: " + std::to_string(content_length) + "\r\n";
    for (const auto& [k, v] : r.extra_headers) h += k + ": " + v + "\r\n";
    h += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    h += "\r\n";
    return h;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The check `i + 2 < size` requires both digits, so a trailing "%2" is copied as it is.
        // "a%20b" becomes "a b". A decoded byte may be any value, NUL included.
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) return std::nullopt;
        // Older bits shift out of the 32-bit accumulator; at most 13 low bits are ever still
        // pending.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace refserver
