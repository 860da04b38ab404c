// WinINet behind platform/http_client.h. The session is opened with the system's preconfigured proxy
// settings, as every other internet program on the machine uses them.
#include "platform/http_client.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct InternetHandle {
    HINTERNET h = nullptr;
    explicit InternetHandle(HINTERNET handle) : h(handle) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (h != nullptr) ::InternetCloseHandle(h);
    }
};

// Ends a request at its deadline. WinINet's own time-outs bound each connect, send and receive, but
// not the whole exchange: a server sending one byte now and then would keep it going. At the deadline
// a timer-queue thread closes the request handle, which makes the blocked WinINet call return with an
// error (the documented way to cancel a synchronous call from another thread). Disarm() waits for a
// running callback to finish, so afterwards fired() is final and the handle is closed exactly once.
class DeadlineWatchdog {
public:
    DeadlineWatchdog(InternetHandle& request, DWORD dueMs) : request_(request) {
        if (!::CreateTimerQueueTimer(&timer_, nullptr, &DeadlineWatchdog::Fire, this, dueMs, 0,
                                     WT_EXECUTEONLYONCE)) {
            timer_ = nullptr;
        }
    }
    DeadlineWatchdog(const DeadlineWatchdog&) = delete;
    DeadlineWatchdog& operator=(const DeadlineWatchdog&) = delete;
    ~DeadlineWatchdog() { Disarm(); }

    bool armed() const { return timer_ != nullptr; }
    bool fired() const { return fired_ != 0; }

    void Disarm() {
        if (timer_ == nullptr) return;
        ::DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);  // waits for a running callback
        timer_ = nullptr;
        if (fired()) request_.h = nullptr;  // already closed by the callback
    }

private:
    static VOID CALLBACK Fire(PVOID self, BOOLEAN) {
        auto* w = static_cast<DeadlineWatchdog*>(self);
        ::InterlockedExchange(&w->fired_, 1);
        // Where closing does not abort a call under way (some WinINet implementations only invalidate the
        // handle), the shortest time-outs end the connection's next wait at once.
        DWORD shortest = 1;
        ::InternetSetOptionA(w->request_.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &shortest, sizeof shortest);
        ::InternetSetOptionA(w->request_.h, INTERNET_OPTION_SEND_TIMEOUT, &shortest, sizeof shortest);
        ::InternetCloseHandle(w->request_.h);
    }

    InternetHandle& request_;
    HANDLE timer_ = nullptr;
    volatile LONG fired_ = 0;
};

std::string ErrorText(const char* step) {
    DWORD code = ::GetLastError();
    char buffer[256] = {};
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                               ::GetModuleHandleA("wininet.dll"), code, 0, buffer, sizeof buffer - 1, nullptr);
    std::string text = std::string(step) + " failed (" + std::to_string(code) + ")";
    if (n > 0) text += ": " + std::string(buffer, n);
    return text;
}

// The exchange itself, on the calling thread.
HttpResponse SendOnThisThread(const HttpRequest& request, const HttpBodyBlock& onBlock) {
    HttpResponse response;
    DWORD timeoutMs = static_cast<DWORD>(request.idleTimeoutSeconds) * 1000;
    DWORD budgetMs = 0;  // the time left before the deadline, when there is one
    if (request.deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*request.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            response.timedOut = true;
            response.error = "timed out before the request was sent";
            return response;
        }
        budgetMs = static_cast<DWORD>(std::min<long long>(left.count(), 0x7fffffff));
        timeoutMs = std::min(timeoutMs, budgetMs);
    }
    InternetHandle session(::InternetOpenA(request.agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session.h == nullptr) {
        response.error = ErrorText("InternetOpen");
        return response;
    }
    ::InternetSetOptionA(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    ::InternetSetOptionA(session.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    ::InternetSetOptionA(session.h, INTERNET_OPTION_SEND_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    InternetHandle connection(::InternetConnectA(session.h, request.host.c_str(), request.port, nullptr, nullptr,
                                                 INTERNET_SERVICE_HTTP, 0, 0));
    if (connection.h == nullptr) {
        response.error = ErrorText("InternetConnect");
        return response;
    }
    const char* accept[] = {"*/*", nullptr};
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    // Following a redirect could carry the request's credentials to another host.
    if (request.refuseRedirects) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    InternetHandle http(::HttpOpenRequestA(connection.h, request.verb.c_str(), request.path.c_str(), nullptr, nullptr,
                                           accept, flags, 0));
    if (http.h == nullptr) {
        response.error = ErrorText("HttpOpenRequest");
        return response;
    }
    // The request keeps its own copy of the time-outs in some implementations: set them on it too.
    ::InternetSetOptionA(http.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    ::InternetSetOptionA(http.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    ::InternetSetOptionA(http.h, INTERNET_OPTION_SEND_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    std::optional<DeadlineWatchdog> watchdog;
    if (budgetMs > 0) watchdog.emplace(http, budgetMs);
    auto failed = [&](const char* step) {
        response.error = ErrorText(step);
        if (watchdog) {
            watchdog->Disarm();
            if (watchdog->fired()) {
                response.timedOut = true;
                response.error = std::string(step) + " stopped at the request's deadline";
            }
        }
        return response;
    };
    std::vector<std::uint8_t> body(request.body, request.body + request.bodyLength);
    if (!::HttpSendRequestA(http.h, request.headers.empty() ? nullptr : request.headers.c_str(),
                            static_cast<DWORD>(request.headers.size()), body.empty() ? nullptr : body.data(),
                            static_cast<DWORD>(body.size()))) {
        return failed("HttpSendRequest");
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::HttpQueryInfoA(http.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        return failed("HttpQueryInfo");
    }
    response.status = static_cast<long>(status);
    if (request.refuseRedirects && status >= 300 && status <= 399) {
        response.error = "redirect refused (status " + std::to_string(status) + ")";
        return response;
    }
    if (status >= 200 && status <= 299) {
        std::uint8_t block[kHttpBlockSize];
        for (;;) {
            DWORD got = 0;
            if (!::InternetReadFile(http.h, block, sizeof block, &got)) return failed("InternetReadFile");
            if (got == 0 || !onBlock(block, got)) break;
        }
    }
    if (watchdog) {
        watchdog->Disarm();
        if (watchdog->fired()) {
            // The deadline came as the last bytes did: what was read may be cut short.
            response.timedOut = true;
            response.error = "the request's deadline passed";
            return response;
        }
    }
    response.completed = true;
    return response;
}

// An exchange with a deadline runs on a thread of its own, and the caller waits for it only until the
// deadline. Neither WinINet's time-outs nor closing the handle end every blocked call everywhere (a call
// reading a server that trickles its answer byte by byte can go on for minutes under some
// implementations), so the caller never depends on them. The thread hands the body over in blocks
// through this state, which it shares with the caller; once the caller has gone, the thread stops at
// its next block and the state ends with the last of them.
struct Exchange {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> blocks;  // read, not yet given to the caller
    std::optional<HttpResponse> result;            // once the exchange has ended
    bool abandoned = false;                        // the caller stopped waiting or reading
};

constexpr std::size_t kMaxQueuedBlocks = 64;

void RunExchange(const std::shared_ptr<Exchange>& exchange, HttpRequest request, std::vector<std::uint8_t> body) {
    request.body = body.empty() ? nullptr : body.data();
    request.bodyLength = body.size();
    HttpResponse response = SendOnThisThread(request, [&exchange](const std::uint8_t* data, std::size_t n) {
        std::unique_lock<std::mutex> guard(exchange->lock);
        // The caller takes blocks as fast as it can write them; it sets abandoned when it leaves.
        exchange->changed.wait(guard, [&] { return exchange->abandoned || exchange->blocks.size() < kMaxQueuedBlocks; });
        if (exchange->abandoned) return false;
        exchange->blocks.emplace_back(data, data + n);
        exchange->changed.notify_all();
        return true;
    });
    std::lock_guard<std::mutex> guard(exchange->lock);
    exchange->result = std::move(response);
    exchange->changed.notify_all();
}

}  // namespace

HttpResponse HttpSend(const HttpRequest& request, const HttpBodyBlock& onBlock) {
    if (!request.deadline) return SendOnThisThread(request, onBlock);
    const auto deadline = *request.deadline;
    auto exchange = std::make_shared<Exchange>();
    std::vector<std::uint8_t> body(request.body, request.body + request.bodyLength);
    try {
        std::thread(RunExchange, exchange, request, std::move(body)).detach();
    } catch (const std::system_error&) {
        return SendOnThisThread(request, onBlock);  // no thread to spare: the time-outs must do
    }
    std::unique_lock<std::mutex> guard(exchange->lock);
    for (;;) {
        const bool ready = exchange->changed.wait_until(
            guard, deadline, [&] { return !exchange->blocks.empty() || exchange->result.has_value(); });
        if (!ready) {
            exchange->abandoned = true;
            exchange->changed.notify_all();
            HttpResponse late;
            late.timedOut = true;
            late.error = "the request's deadline passed";
            return late;
        }
        if (!exchange->blocks.empty()) {
            std::vector<std::uint8_t> block = std::move(exchange->blocks.front());
            exchange->blocks.pop_front();
            exchange->changed.notify_all();
            guard.unlock();
            const bool more = onBlock(block.data(), block.size());
            guard.lock();
            if (!more) {
                // The caller has what it wants: the exchange counts as completed, as on the calling thread.
                exchange->abandoned = true;
                exchange->changed.notify_all();
                exchange->changed.wait_until(guard, deadline, [&] { return exchange->result.has_value(); });
                HttpResponse stopped;
                stopped.completed = true;
                // Blocks come only after a status of 200 to 299.
                stopped.status = exchange->result ? exchange->result->status : 200;
                return stopped;
            }
            continue;
        }
        HttpResponse result = *exchange->result;
        return result;
    }
}

}  // namespace platform
