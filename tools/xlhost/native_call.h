// Calling an exported procedure whose signature is known only at run time (from its type text).
// The arguments are machine words and doubles in order; each platform's file lays them out the way
// its calling convention for registered functions expects.
#pragma once

#include <cstdint>
#include <vector>

namespace xlhost {

enum class NativeReturn { Word, Double };

class NativeArgs {
public:
    struct Slot {
        bool isDouble = false;
        std::uintptr_t word = 0;
        double number = 0;
    };

    void PushWord(std::uintptr_t word) { slots_.push_back({false, word, 0}); }
    void PushPointer(const void* p) { PushWord(reinterpret_cast<std::uintptr_t>(p)); }
    void PushDouble(double number) { slots_.push_back({true, 0, number}); }
    const std::vector<Slot>& Slots() const { return slots_; }

private:
    std::vector<Slot> slots_;
};

struct NativeResult {
    bool ok = false;         // false: the arguments do not fit any call shape the host has
    std::uintptr_t word = 0; // integer and pointer results (only the low bits of short results count)
    double number = 0;       // double results
};

// Calls fn: __stdcall on 32-bit Windows, the C calling convention elsewhere. A procedure that returns
// nothing is called as returning a word.
NativeResult CallNative(void* fn, NativeReturn ret, const NativeArgs& args);

}  // namespace xlhost
