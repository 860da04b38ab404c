/*
 * Adapts BrowserEmulationStore to the platform settings store. Each call maps the store's hive
 * onto the platform hive and acts on the single key kBrowserEmulationKey, and the factory hands
 * out a shared instance of the adapter.
 */
#include "pinboard/browser_emulation_store.h"

#include "platform/process_name.h"
#include "platform/registry.h"

namespace pinboard {
namespace {

platform::Hive ToPlatform(BrowserEmulationStore::Hive hive) {
    return hive == BrowserEmulationStore::Hive::LocalMachine ? platform::Hive::LocalMachine
                                                             : platform::Hive::CurrentUser;
}

class PlatformBrowserEmulationStore final : public BrowserEmulationStore {
public:
    std::string HostProcessName() override { return platform::HostProcessName(); }
    // Only tests that the key exists in that hive; no handle is opened or kept between calls.
    bool OpenKey(Hive hive) override { return platform::RegistryKeyExists(ToPlatform(hive), kBrowserEmulationKey); }
    std::optional<std::uint32_t> ReadNumber(Hive hive, const std::string& valueName) override {
        std::uint32_t value = 0;
        // A failed read becomes an empty optional, so a caller cannot mistake the zero default for
        // a stored value.
        if (!platform::RegistryReadNumber(ToPlatform(hive), kBrowserEmulationKey, valueName, value)) return std::nullopt;
        return value;
    }
    bool WriteNumber(Hive hive, const std::string& valueName, std::uint32_t value) override {
        return platform::RegistryWriteNumber(ToPlatform(hive), kBrowserEmulationKey, valueName, value);
    }
    bool CreateKey(Hive hive) override { return platform::RegistryCreateKey(ToPlatform(hive), kBrowserEmulationKey); }
};

}  // namespace

std::shared_ptr<BrowserEmulationStore> MakePlatformBrowserEmulationStore() {
    return std::make_shared<PlatformBrowserEmulationStore>();
}

}  // namespace pinboard
