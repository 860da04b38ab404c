// Storage behind the pointers of XLOPER/XLOPER12 values that the host builds: texts, arrays and
// reference lists. Blocks keep their addresses until the arena is destroyed.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace xlhost {

class XlArena {
public:
    // A zero-filled array of n objects of a trivial type T.
    template <typename T>
    T* Make(std::size_t n = 1) {
        const std::size_t bytes = sizeof(T) * (n == 0 ? 1 : n);
        const std::size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        blocks_.push_back(std::make_unique<std::max_align_t[]>(units));
        // Value-initialising max_align_t need not clear its padding (the bytes after a long double), and
        // a text copied in relies on the zero after it.
        std::memset(blocks_.back().get(), 0, units * sizeof(std::max_align_t));
        return reinterpret_cast<T*>(blocks_.back().get());
    }

    bool Empty() const { return blocks_.empty(); }

private:
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
};

}  // namespace xlhost
