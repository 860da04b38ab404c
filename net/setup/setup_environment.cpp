/*
 * Keeps the SetupEnvironment the dialogs use: a pointer the add-in installs, or, while none is
 * installed, one in-memory DefaultEnvironment created on first use.
 */
#include "net/setup/setup_environment.h"

#include <atomic>
#include <cstdio>
#include <optional>

#include "base/app_services.h"
#include "base/no_destructor.h"
#include "net/transport/server_list.h"
#include "platform/registry.h"

namespace net {
namespace {

// Without the add-in: the settings the application would read, kept in memory; RunOptions is still written.
class DefaultEnvironment final : public SetupEnvironment {
public:
    std::string VersionText() const override { return "0.0"; }
    bool HasUpdateSource() const override { return false; }
    long RequestCount() const override { return requests_; }
    void ResetRequestCount() override { requests_ = 0; }
    bool TraceFileOpen() const override { return trace_; }
    void SetTraceFile(bool open) override { trace_ = open; }
    bool DisableCaching() const override { return disableCaching_; }
    void SetDisableCaching(bool on) override { disableCaching_ = on; }
    bool DisableLocalMachines() const override { return disableLocalMachines_; }
    void SetDisableLocalMachines(bool on) override { disableLocalMachines_ = on; }
    // Answers the application's RunOptions until StoreRunOptions has kept a value of its own.
    std::int32_t RunOptions() const override { return runOptions_.value_or(base::App().RunOptions()); }
    void StoreRunOptions(std::int32_t bits) override {
        runOptions_ = bits;
        char text[16];
        // Sixteen bytes hold any 32-bit value in decimal with its sign, e.g. -2147483648 (11
        // characters plus the terminator).
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(bits));
        platform::RegistryWriteString(platform::Hive::CurrentUser, kSettingsKeyForWriting, "RunOptions", text);
    }

private:
    long requests_ = 0;
    bool trace_ = false;
    bool disableCaching_ = false;
    bool disableLocalMachines_ = false;
    std::optional<std::int32_t> runOptions_;
};

// Atomic so a thread calling Setup sees either the old or the new pointer whole.
std::atomic<SetupEnvironment*> installed{nullptr};

}  // namespace

void InstallSetupEnvironment(SetupEnvironment* environment) { installed.store(environment); }

SetupEnvironment& Setup() {
    if (SetupEnvironment* e = installed.load()) return *e;
    // Built only when Setup is first called with nothing installed and never destroyed, so
    // references handed out stay usable to the end of the process.
    static base::NoDestructor<DefaultEnvironment> fallback;
    return *fallback;
}

}  // namespace net
