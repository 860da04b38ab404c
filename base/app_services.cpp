#include "base/app_services.h"

#include <atomic>

#include "base/no_destructor.h"

namespace base {
namespace {

class DefaultServices : public AppServices {
public:
    void EnsureStarted() override {}
    std::int32_t RunOptions() const override { return kRunOptionSendUsage; }
    std::int32_t FuncFlags() const override { return 0; }
    void LoadSettings() override {}
    std::string DataFolder() const override { return {}; }
    void EnsureDataFolder() override {}
    void CountRequest() override {}
    BackTaskQueue& BackTasks() override { return tasks_; }

private:
    BackTaskQueue tasks_;
};

std::atomic<AppServices*> g_services{nullptr};

AppServices& Defaults() {
    static NoDestructor<DefaultServices> defaults;
    return *defaults;
}

}  // namespace

void InstallAppServices(AppServices* services) { g_services.store(services, std::memory_order_release); }

AppServices& App() {
    AppServices* services = g_services.load(std::memory_order_acquire);
    return services != nullptr ? *services : Defaults();
}

}  // namespace base
