// libcurl behind platform/http_client.h.
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <mutex>

namespace platform {
namespace {

// Shared with OnBody through CURLOPT_WRITEDATA; stopped records that onBlock asked to stop, so the
// write error this causes is reported as completed.
struct Transfer {
    CURL* curl = nullptr;
    const HttpBodyBlock* onBlock = nullptr;
    bool stopped = false;
};

// libcurl's write callback; returning less than total makes curl_easy_perform fail with
// CURLE_WRITE_ERROR. A 10000-byte chunk reaches onBlock as 4096, 4096 and 1808 bytes.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t total = size * count;
    // After a stop, every further chunk is refused.
    if (t->stopped) return 0;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    // The status is read for each chunk; a body outside 200-299 is consumed without reaching
    // onBlock.
    if (status < 200 || status > 299) return total;  // an error page is read and dropped
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    for (size_t done = 0; done < total;) {
        size_t n = std::min(kHttpBlockSize, total - done);
        if (!(*t->onBlock)(bytes + done, n)) {
            t->stopped = true;
            return 0;  // aborts the transfer; reported as completed below
        }
        done += n;
    }
    return total;
}

// curl_global_init must not run concurrently, so it runs once per process.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResponse HttpSend(const HttpRequest& request, const HttpBodyBlock& onBlock) {
    GlobalInit();
    HttpResponse response;
    long budgetMs = -1;  // the time left before the deadline, when there is one
    if (request.deadline) {
        // Rounded up, so a deadline 0.4 ms away leaves 1 ms rather than none; then capped to fit a
        // 32-bit long.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*request.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            response.timedOut = true;
            response.error = "timed out before the request was sent";
            return response;
        }
        budgetMs = static_cast<long>(std::min<long long>(left.count(), 0x7fffffff));
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        response.error = "cannot start the HTTP layer";
        return response;
    }
    Transfer t{curl, &onBlock, false};
    std::string url = "http://" + request.host + ":" + std::to_string(request.port) + request.path;
    // "Expect:" with no value stops libcurl adding its own Expect header to POST requests.
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    headers = curl_slist_append(headers, "Expect:");
    size_t pos = 0;
    // Caller headers split on CRLF, empty lines skipped; a last line without CRLF still counts, so
    // "A: 1\r\nB: 2" gives two headers.
    while (pos < request.headers.size()) {
        size_t end = request.headers.find("\r\n", pos);
        if (end == std::string::npos) end = request.headers.size();
        if (end > pos) headers = curl_slist_append(headers, request.headers.substr(pos, end - pos).c_str());
        pos = end + 2;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Keeps libcurl from using signals, which it needs when it runs on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kHttpBlockSize));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.idleTimeoutSeconds));
    // At least 1 byte per second: a stretch of idleTimeoutSeconds with no byte ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.idleTimeoutSeconds));
    if (budgetMs > 0) {
        // The whole transfer, connecting included, ends by the deadline however steadily bytes arrive.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, budgetMs);
        // The connect bound is the smaller of the two, e.g. 5000 ms left and 60 s idle gives 5000
        // ms.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(budgetMs, request.idleTimeoutSeconds * 1000L));
    }
    // Redirects are never followed; a request that refuses them fails on one (below).
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Only plain http may be used.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    if (request.verb == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // An explicit size sends bodies containing NULs whole; a null body is sent as empty.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body ? reinterpret_cast<const char*>(request.body) : "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
    } else if (request.verb != "GET") {
        // Verbs other than GET and POST go through CURLOPT_CUSTOMREQUEST.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Checked first, so a 3xx answer fails here even when curl_easy_perform returned CURLE_OK;
    // completed stays false.
    if (request.refuseRedirects && status >= 300 && status <= 399) {
        response.status = status;
        response.error = "redirect refused (status " + std::to_string(status) + ")";
    } else if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && t.stopped)) {
        response.completed = true;
        response.status = status;
    } else {
        response.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        response.error = curl_easy_strerror(rc);
    }
    // Reached on every path after curl_easy_init succeeded.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

}  // namespace platform
