/*
 * Adapts the application object to net::SetupEnvironment, so the server dialogs can read and
 * change its request count, trace file, caching switches and run options. Each override forwards
 * to a field or method of the referenced app. StoreRunOptions also saves the new bits to the
 * current user's registry. The adapter is built on the first InstallSetupEnvironment call and kept
 * for the rest of the process.
 */
#include "addin/app_setup_environment.h"

#include <cstdio>

#include "addin/brantwell_veltrana_app.h"
#include "addin/version.h"
#include "base/no_destructor.h"
#include "net/setup/setup_environment.h"
#include "net/transport/server_list.h"
#include "platform/registry.h"

namespace addin {
namespace {

class AppSetupEnvironment final : public net::SetupEnvironment {
public:
    explicit AppSetupEnvironment(CBrantwellVeltranaApp& app) : app_(app) {}

    std::string VersionText() const override { return VELTRANA_VERSION; }
    // Updates come only from a source the add-in can verify; none is configured yet.
    bool HasUpdateSource() const override { return false; }
    long RequestCount() const override { return app_.requestCount.load(std::memory_order_relaxed); }
    void ResetRequestCount() override { app_.requestCount.store(0, std::memory_order_relaxed); }
    bool TraceFileOpen() const override { return app_.IsTracing(); }
    void SetTraceFile(bool open) override {
        if (open) {
            app_.TraceOpen();
        } else {
            app_.TraceClose();
        }
    }
    bool DisableCaching() const override { return app_.disableCaching.load() != 0; }
    void SetDisableCaching(bool on) override { app_.disableCaching.store(on ? 1 : 0); }
    bool DisableLocalMachines() const override { return app_.disableLocalMachines.load() != 0; }
    void SetDisableLocalMachines(bool on) override { app_.disableLocalMachines.store(on ? 1 : 0); }
    std::int32_t RunOptions() const override { return app_.RunOptions(); }
    void StoreRunOptions(std::int32_t bits) override {
        app_.runOptions.store(bits, std::memory_order_relaxed);
        char text[16];
        // The new bits take effect in memory first. The registry text is the decimal value: at
        // most 11 characters for a 32-bit value (-2147483648), which fits the 16-byte buffer with
        // its terminator. A failed registry write is not reported.
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(bits));
        platform::RegistryWriteString(platform::Hive::CurrentUser, net::kSettingsKeyForWriting, "RunOptions", text);
    }

private:
    CBrantwellVeltranaApp& app_;
};

}  // namespace

void InstallSetupEnvironment(CBrantwellVeltranaApp& app) {
    // The adapter is built from the first app passed in and is never destroyed, so the pointer
    // handed to net stays valid. A later call installs that same adapter again, even when it is
    // given another app.
    static base::NoDestructor<AppSetupEnvironment> environment(app);
    net::InstallSetupEnvironment(environment.get());
}

}  // namespace addin
