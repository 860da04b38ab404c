#include <link.h>

#include <string>

#include "platform/module_path.h"

namespace platform {
namespace {

struct Search {
    std::string fileName;
    std::string found;
};

int Visit(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    const std::string_view path(info->dlpi_name);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == search->fileName) {
        search->found.assign(path);
        return 1;
    }
    return 0;
}

}  // namespace

std::string FindLoadedAddinPath(std::string_view baseName) {
    Search search{std::string(baseName) + ".so", {}};
    dl_iterate_phdr(&Visit, &search);
    return search.found;
}

}  // namespace platform
