// A scratch folder for place-file fixtures, removed with the object.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace geo::test {

class ScratchFolder {
public:
    // The folder name carries one std::random_device value so that fixtures of tests running side
    // by side get separate folders.
    ScratchFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("geo-test-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error_code overload keeps the destructor from throwing; if removal fails, the folder
        // is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return path_.string(); }
    std::string Write(std::string_view name, std::string_view text) const {
        const std::string file = (path_ / std::string(name)).string();
        // Mode "wb" replaces earlier content with exactly these bytes. If the file cannot be
        // opened, nothing is written and the path is still returned.
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace geo::test
