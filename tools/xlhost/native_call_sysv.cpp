// x86-64 System V and AArch64: integer-class and floating-point arguments are assigned to their own
// register files independently, in argument order, and integer arguments that do not fit in registers
// go to the stack in order. So a call with eight doubles first and then the words in order reaches a
// callee of any interleaving, as long as it has at most eight double arguments. The caller pops the
// stack, so unused doubles are harmless.
#include <array>
#include <utility>

#include "tools/xlhost/native_call.h"

#if !(defined(__x86_64__) || defined(__aarch64__))
#error "native_call_sysv.cpp needs a calling convention with separate integer and floating-point registers"
#endif

namespace xlhost {
namespace {

constexpr std::size_t kMaxWords = 255;
constexpr std::size_t kDoubleRegisters = 8;

template <std::size_t>
using Word = std::uintptr_t;

template <typename R, std::size_t... I>
R CallWith(void* fn, const double* d, const std::uintptr_t* w, std::index_sequence<I...>) {
    using Fn = R (*)(double, double, double, double, double, double, double, double, Word<I>...);
    return reinterpret_cast<Fn>(fn)(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], w[I]...);
}

template <typename R, std::size_t N>
R CallN(void* fn, const double* d, const std::uintptr_t* w) {
    return CallWith<R>(fn, d, w, std::make_index_sequence<N>{});
}

template <typename R, std::size_t... N>
constexpr auto MakeTable(std::index_sequence<N...>) {
    return std::array<R (*)(void*, const double*, const std::uintptr_t*), sizeof...(N)>{&CallN<R, N>...};
}

const auto kWordCallers = MakeTable<std::uintptr_t>(std::make_index_sequence<kMaxWords + 1>{});
const auto kDoubleCallers = MakeTable<double>(std::make_index_sequence<kMaxWords + 1>{});

}  // namespace

NativeResult CallNative(void* fn, NativeReturn ret, const NativeArgs& args) {
    std::array<double, kDoubleRegisters> doubles{};
    std::array<std::uintptr_t, kMaxWords + 1> words{};
    std::size_t nd = 0, nw = 0;
    for (const auto& slot : args.Slots()) {
        if (slot.isDouble) {
            if (nd == kDoubleRegisters) return {};
            doubles[nd++] = slot.number;
        } else {
            if (nw == kMaxWords) return {};
            words[nw++] = slot.word;
        }
    }
    NativeResult result;
    result.ok = true;
    if (ret == NativeReturn::Double) {
        result.number = kDoubleCallers[nw](fn, doubles.data(), words.data());
    } else {
        result.word = kWordCallers[nw](fn, doubles.data(), words.data());
    }
    return result;
}

}  // namespace xlhost
