// Settings and a data folder of a test's own, installed as the application services for the test's life.
#pragma once

#include <atomic>
#include <string>

#include "base/app_services.h"

namespace base::testing {

class TestAppServices : public AppServices {
public:
    TestAppServices() { InstallAppServices(this); }
    ~TestAppServices() override { InstallAppServices(nullptr); }
    TestAppServices(const TestAppServices&) = delete;
    TestAppServices& operator=(const TestAppServices&) = delete;

    void EnsureStarted() override {}
    void LoadSettings() override {}
    std::int32_t RunOptions() const override { return runOptions.load(); }
    std::int32_t FuncFlags() const override { return funcFlags.load(); }
    std::string DataFolder() const override { return dataFolder; }
    void EnsureDataFolder() override {}
    void CountRequest() override { ++requests; }
    BackTaskQueue& BackTasks() override { return tasks; }

    std::atomic<std::int32_t> runOptions{kRunOptionSendUsage};
    std::atomic<std::int32_t> funcFlags{0};
    std::string dataFolder;
    std::atomic<int> requests{0};
    BackTaskQueue tasks;
};

}  // namespace base::testing
