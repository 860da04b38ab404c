// A private registry file, application-data folder and working folder for tests of the application object.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace addin::testing {

// Points VELTRANA_REGISTRY at root/registry and APPDATA at root/appdata, then unsets both and
// deletes root when destroyed.
class ScratchEnvironment {
public:
    ScratchEnvironment() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id, suite and test name make the folder unique to each test. Any leftover
        // from an earlier run is removed first. The object must be built inside a running test,
        // because current_test_info is used.
        root = std::filesystem::temp_directory_path() /
               ("veltrana-addin-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "appdata");
        ::setenv("VELTRANA_REGISTRY", (root / "registry").c_str(), 1);
        ::setenv("APPDATA", (root / "appdata").c_str(), 1);
    }
    ~ScratchEnvironment() {
        ::unsetenv("VELTRANA_REGISTRY");
        ::unsetenv("APPDATA");
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when the folder is busy or
        // already gone.
        std::filesystem::remove_all(root, ec);
    }
    // With copying deleted, only one object unsets the variables and removes the folder.
    ScratchEnvironment(const ScratchEnvironment&) = delete;
    ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path root;
};

}  // namespace addin::testing
