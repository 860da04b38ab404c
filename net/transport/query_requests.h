// The small request objects the worksheet functions use: a pinboard query ("PINB") and a bucket
// request ("BUCK"), each a KexoLibClient bound to a host plus the few settings around its execute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/response_cache.h"
#include "net/wire_fields.h"

namespace net {

class PinboardQuery {
public:
    // A "PINB" record for the service (the pinboard function uses "ppin3"). Native requests made for
    // worksheet functions get the worksheet receive time-out (transport_settings.h).
    PinboardQuery(KexoLibHost* host, std::string_view service);

    void SetPinboardName(std::string_view name) { client_.AddString(wire::pinb::kName, name); }
    void SetText(std::uint32_t id, std::string_view text) { client_.AddString(id, text); }
    void SetInt(std::uint32_t id, std::int32_t value) { client_.AddInt(id, value); }
    void MarkCacheable() { cacheMode_ = CacheMode::Cacheable; }
    void MarkBypass() { cacheMode_ = CacheMode::Bypass; }
    void SetTrace(bool on) { client_.SetTrace(on); }
    // When not 0, execute adds field 32 with this value.
    void SetOptionValue(std::int32_t n) { optionValue_ = n; }

    // Answers from the host's cache when it can (no network traffic), else executes and, for a
    // cacheable query, stores the pair. Returns 1 on success, 0 with error filled on failure.
    // fromCache tells which road the answer took.
    int Execute(KexoLibErrorBlock& error, bool* fromCache = nullptr, const ExchangeOptions* options = nullptr);

    KexoLibClient& client() { return client_; }
    const std::string& service() const { return service_; }
    CacheMode cacheMode() const { return cacheMode_; }

private:
    KexoLibClient client_;
    std::string service_;
    CacheMode cacheMode_ = CacheMode::LookUpOnly;
    std::int32_t optionValue_ = 0;
};

class BucketRequest {
public:
    explicit BucketRequest(KexoLibHost* host);
    void SetBucketName(std::string_view v) { client_.AddString(3, v); }
    void SetField7(std::string_view v) { client_.AddString(7, v); }
    void AddCondition(std::string_view v) { client_.AddString(9, v); }
    void SetField12(std::string_view v) { client_.AddString(12, v); }
    void SetField13(std::string_view v) { client_.AddString(13, v); }
    int Execute(KexoLibErrorBlock& error, const ExchangeOptions* options = nullptr);
    KexoLibClient& client() { return client_; }

private:
    KexoLibClient client_;
};

// Adds field 23 = 2 when the host speaks protocol 3 (and the record does not carry it yet).
void MarkForProtocol(KexoLibClient& client);

}  // namespace net
