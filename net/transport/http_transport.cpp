/*
 * Builds the HTTP exchanges with a server: a record post to a path named by the record's type, a
 * file download written to disk, and a fetch with Basic credentials. Each fills a
 * platform::HttpRequest with a deadline from DeadlineOf, passes HttpSendCounted a callback that
 * receives the body in chunks and stops the read by returning false, then reads the completion
 * flag and status to decide what the caller gets.
 */
#include "net/transport/http_transport.h"

#include <cctype>
#include <cstdio>

#include "base/base64.h"
#include "net/transport/byte_counters.h"
#include "net/transport/request_deadline.h"
#include "net/transport/server_list.h"
#include "net/transport/transport_trace.h"
#include "platform/http_client.h"

namespace net {
namespace {

// Collects a body up to a cap; the read stops at the cap.
struct CappedBody {
    std::vector<std::uint8_t>& out;
    std::size_t cap;
    bool operator()(const std::uint8_t* data, std::size_t n) {
        // Each caller clears the reply first, so out.size() starts at 0 and this trimming keeps it
        // at most cap; with cap 5000 and a 10000-byte body, the read stops once 5000 bytes are in.
        std::size_t room = cap - out.size();
        if (n > room) n = room;
        out.insert(out.end(), data, data + n);
        return out.size() < cap;
    }
};

// A budget of zero or below means none was named, so the function's own default is used.
StreamDeadline DeadlineOf(std::chrono::milliseconds budget, std::chrono::milliseconds byDefault) {
    return RequestDeadline(budget.count() > 0 ? budget : byDefault);
}

}  // namespace

std::string EscapeRequestPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        // Bytes up to and including space, "#" and bytes from 0x7F up become "%XX" in upper-case
        // hex, so a space gives "%20"; an already escaped "%41" passes through unchanged.
        if (c <= 0x20 || c == '#' || c >= 0x7f) {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", c);
            out += esc;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

bool SplitHttpUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string& path) {
    std::string_view rest = url;
    std::string scheme(url.substr(0, 7));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http://") return false;
    rest.remove_prefix(7);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    std::size_t colon = authority.find(':');
    host.assign(authority.substr(0, colon));
    // A colon without usable digits, as in "srv:" or "srv:0", also ends at port 80 through
    // ParseServerPort.
    port = colon == std::string_view::npos ? 80 : ParseServerPort(authority.substr(colon + 1));
    return !host.empty();
}

bool HttpPostTarget(const KexoLibHost* connection, std::string& host, std::uint16_t& port) {
    if (connection != nullptr && !connection->host_name().empty()) {
        host = connection->host_name();
        port = connection->port();
        return true;
    }
    if (ServersDef* def = ServerList::Instance().Default()) {
        if (KexoLibHost* main = def->GetConnection(); main != nullptr && !main->host_name().empty()) {
            host = main->host_name();
            port = main->port();
            return true;
        }
    }
    return false;
}

bool HttpPostRecord(std::string_view host, std::uint16_t port, const std::vector<std::uint8_t>& record,
                    std::vector<std::uint8_t>& reply, std::size_t maxBytes, std::chrono::milliseconds budget) {
    reply.clear();
    // The path needs the record's first four bytes, so a shorter record is refused before anything
    // is sent.
    if (host.empty() || record.size() < 4) return false;
    platform::HttpRequest request;
    request.deadline = DeadlineOf(budget, RequestBudget());
    request.agent = kRecordAgent;
    request.host.assign(host);
    request.port = port;
    request.verb = "POST";
    // The record type is four bytes from the record itself: anything outside plain letters and digits
    // is escaped so that it cannot change the request line.
    request.path = "/KEXO/b/";
    for (int i = 0; i < 4; ++i) {
        unsigned char c = record[i];
        // The byte is taken as unsigned char, which keeps isalnum's argument in range; a record
        // starting "PINB" gives "/KEXO/b/PINB", while a type byte 0x08 would give "%08".
        if (std::isalnum(c)) {
            request.path.push_back(static_cast<char>(c));
        } else {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", c);
            request.path += esc;
        }
    }
    request.headers = "Content-Type: application/octet-stream\r\n";
    request.body = record.data();
    request.bodyLength = record.size();
    CappedBody sink{reply, maxBytes};
    platform::HttpResponse response = HttpSendCounted(request, std::ref(sink));
    if (!response.completed) {
        TransportTrace("HTTP post failed: " + response.error + "\n");
        reply.clear();
        return false;
    }
    // A completed exchange with a status outside 200-299 still returns true, only with an empty
    // reply; false is kept for exchanges that did not complete.
    if (response.status < 200 || response.status > 299) reply.clear();
    return true;
}

bool HttpGetFile(const ServersDef& def, std::string_view pathOrUrl, const std::filesystem::path& localFile,
                 std::string& serverText, long* status, std::chrono::milliseconds budget) {
    if (status != nullptr) *status = 0;
    platform::HttpRequest request;
    request.deadline = DeadlineOf(budget, LargeDownloadBudget());
    std::string path;
    if (!SplitHttpUrl(pathOrUrl, request.host, request.port, path)) {
        const ServerLogin login = def.Login();
        std::string url = "http://" + login.host + ":" + std::to_string(login.port) + std::string(pathOrUrl);
        if (!SplitHttpUrl(url, request.host, request.port, path)) return false;
    }
    request.agent = kDownloadAgent;
    request.verb = "GET";
    request.path = EscapeRequestPath(path);
    std::FILE* file = nullptr;
    bool failed = false;
    std::size_t total = 0;
    platform::HttpResponse response = HttpSendCounted(request, [&](const std::uint8_t* data, std::size_t n) {
        // The file is opened only when the first bytes arrive; a failed open, a short write, or a
        // running total over KexoLibHost::kMaxReplyBytes marks the download failed and stops the
        // read.
        if (file == nullptr) file = std::fopen(localFile.string().c_str(), "wb");
        total += n;
        if (file == nullptr || total > KexoLibHost::kMaxReplyBytes || std::fwrite(data, 1, n, file) != n) {
            failed = true;
            return false;
        }
        return true;
    });
    if (status != nullptr && response.completed) *status = response.status;
    bool ok = response.completed && response.status >= 200 && response.status <= 299 && !failed;
    if (ok && file == nullptr) {
        file = std::fopen(localFile.string().c_str(), "wb");  // an empty file for an empty body
        ok = file != nullptr;
    }
    // fclose can report a write error that fwrite did not, so its result is folded into ok.
    if (file != nullptr) ok = std::fclose(file) == 0 && ok;
    if (ok) serverText = request.port == 80 ? request.host : request.host + ":" + std::to_string(request.port);
    return ok;
}

AuthenticatedGet HttpGetRecordAuthenticated(const ServersDef& def, std::string_view path, std::vector<std::uint8_t>& reply,
                               std::string& errorText, std::size_t maxBytes, std::chrono::milliseconds budget) {
    reply.clear();
    platform::HttpRequest request;
    request.deadline = DeadlineOf(budget, RequestBudget());
    // With redirects refused, the Authorization header never travels to a host a Location names;
    // the refusal comes back as an incomplete exchange and so as kFailed.
    request.refuseRedirects = true;
    request.agent = kRecordAgent;
    const ServerLogin login = def.Login();  // the dialog may edit the entry meanwhile
    request.host = login.host;
    request.port = login.port;
    request.verb = "GET";
    request.path = EscapeRequestPath(path);
    request.headers = "Content-Type: application/octet-stream\r\n";
    if (!login.userName.empty()) {
        // The header is written without a space after the colon, with the Base64 form of
        // "user:password" as its value.
        request.headers += "Authorization:Basic " + base::Base64Encode(login.userName + ":" + login.password) + "\r\n";
    }
    CappedBody sink{reply, maxBytes};
    platform::HttpResponse response = HttpSendCounted(request, std::ref(sink));
    if (!response.completed) {
        reply.clear();
        errorText = response.error.substr(0, 2000);
        return AuthenticatedGet::kFailed;
    }
    // An empty body in a 2xx answer is also kUnusable, so kReceived always comes with at least one
    // byte.
    if (response.status < 200 || response.status > 299 || reply.empty()) {
        reply.clear();
        return AuthenticatedGet::kUnusable;
    }
    return AuthenticatedGet::kReceived;
}

}  // namespace net
