/*
 * Finds the path of the loaded object that holds this code: ThisAddinPath passes the address of
 * its own function to dl_iterate_phdr, and Visit checks each PT_LOAD segment of every object for
 * it, ending the walk at the first hit.
 */
#include <link.h>

#include <cstdint>
#include <string>

#include "platform/module_path.h"

namespace platform {
namespace {

struct Search {
    std::uintptr_t address = 0;
    bool found = false;
    std::string path;  // empty for the program itself
};

// Finds the loaded object whose segments hold the address.
int Visit(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // Subtracting start before comparing avoids overflow; with start 0x1000 and p_memsz 0x200,
        // 0x11ff matches and 0x1200 does not.
        if (search->address >= start && search->address - start < segment.p_memsz) {
            search->found = true;
            if (info->dlpi_name) search->path = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

}  // namespace

std::string ThisAddinPath() {
    Search search;
    search.address = reinterpret_cast<std::uintptr_t>(&ThisAddinPath);
    dl_iterate_phdr(&Visit, &search);
    return search.found ? search.path : std::string();
}

}  // namespace platform
