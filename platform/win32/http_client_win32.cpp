// WinINet behind platform/http_client.h. The session is opened with the system's preconfigured proxy
// settings, as every other internet program on the machine uses them.
#include "platform/http_client.h"

#include <windows.h>
#include <wininet.h>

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

std::string ErrorText(const char* step) {
    DWORD code = ::GetLastError();
    char buffer[256] = {};
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                               ::GetModuleHandleA("wininet.dll"), code, 0, buffer, sizeof buffer - 1, nullptr);
    std::string text = std::string(step) + " failed (" + std::to_string(code) + ")";
    if (n > 0) text += ": " + std::string(buffer, n);
    return text;
}

}  // namespace

HttpResponse HttpSend(const HttpRequest& request, const HttpBodyBlock& onBlock) {
    HttpResponse response;
    InternetHandle session(::InternetOpenA(request.agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session.h == nullptr) {
        response.error = ErrorText("InternetOpen");
        return response;
    }
    DWORD timeoutMs = static_cast<DWORD>(request.idleTimeoutSeconds) * 1000;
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
    InternetHandle http(::HttpOpenRequestA(connection.h, request.verb.c_str(), request.path.c_str(), nullptr, nullptr,
                                           accept, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (http.h == nullptr) {
        response.error = ErrorText("HttpOpenRequest");
        return response;
    }
    std::vector<std::uint8_t> body(request.body, request.body + request.bodyLength);
    if (!::HttpSendRequestA(http.h, request.headers.empty() ? nullptr : request.headers.c_str(),
                            static_cast<DWORD>(request.headers.size()), body.empty() ? nullptr : body.data(),
                            static_cast<DWORD>(body.size()))) {
        response.error = ErrorText("HttpSendRequest");
        return response;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::HttpQueryInfoA(http.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        response.error = ErrorText("HttpQueryInfo");
        return response;
    }
    response.status = static_cast<long>(status);
    if (status >= 200 && status <= 299) {
        std::uint8_t block[kHttpBlockSize];
        for (;;) {
            DWORD got = 0;
            if (!::InternetReadFile(http.h, block, sizeof block, &got)) {
                response.error = ErrorText("InternetReadFile");
                return response;
            }
            if (got == 0 || !onBlock(block, got)) break;
        }
    }
    response.completed = true;
    return response;
}

}  // namespace platform
