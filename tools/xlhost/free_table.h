// Memory the host handed to the add-in inside callback results (texts, arrays, reference lists),
// kept until the add-in gives it back with xlFree. A pointer the host does not know is ignored, so
// xlFree of the add-in's own values, or a second xlFree, is harmless.
#pragma once

#include <map>
#include <mutex>

#include "tools/xlhost/xl_arena.h"

namespace xlhost {

class FreeTable {
public:
    // Keeps the arena alive under the pointer that the add-in will pass back.
    void Adopt(const void* key, XlArena arena);
    // Frees what was adopted under key; false when nothing was.
    bool Release(const void* key);
    std::size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::map<const void*, XlArena> arenas_;
};

}  // namespace xlhost
