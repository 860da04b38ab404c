// The pictures are "BWLPIC" resources of the module this code is linked into (the XLL).
#include <windows.h>

#include "resources/builtin_pictures.h"

namespace resources {
namespace {

// Finds the module that holds this function's own code, so resources come from the XLL and not
// from Excel's executable; with the unchanged-refcount flag no FreeLibrary is owed.
HMODULE ThisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

}  // namespace

std::span<const std::uint8_t> BuiltinPictureBytes(int number) {
    // Integer resource ids must be nonzero and fit in 16 bits, so 0, negatives and 65536 upward
    // give the empty span at once.
    if (number <= 0 || number > 0xFFFF) return {};
    HMODULE module = ThisModule();
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(number), "BWLPIC");
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    if (loaded == nullptr) return {};
    const void* data = ::LockResource(loaded);
    const DWORD size = ::SizeofResource(module, found);
    if (data == nullptr || size == 0) return {};
    // The span points into the loaded module image and needs no freeing.
    return {static_cast<const std::uint8_t*>(data), size};
}

}  // namespace resources
