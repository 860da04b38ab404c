/*
 * Keeps arenas by pointer key under a mutex. Adopt replaces any arena already under the same key.
 * Release moves the arena into a local declared before the lock, so it is destroyed after the lock
 * is released.
 */
#include "tools/xlhost/free_table.h"

namespace xlhost {

void FreeTable::Adopt(const void* key, XlArena arena) {
    if (key == nullptr) return;
    std::lock_guard lock(mutex_);
    arenas_[key] = std::move(arena);
}

bool FreeTable::Release(const void* key) {
    if (key == nullptr) return false;
    XlArena released;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    auto it = arenas_.find(key);
    if (it == arenas_.end()) return false;
    released = std::move(it->second);
    arenas_.erase(it);
    return true;
}

std::size_t FreeTable::Size() const {
    std::lock_guard lock(mutex_);
    return arenas_.size();
}

}  // namespace xlhost
