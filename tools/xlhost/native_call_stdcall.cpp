// 32-bit Windows: registered functions are __stdcall, so the callee pops exactly the bytes it was
// given and the call must be made with the right number of argument words. Every argument is one
// 4-byte word except a double, which is two (low word first, the order it has in memory). A table of
// callers, one per word count, is generated at compile time. Doubles come back in st(0), everything
// else in eax.
#include <array>
#include <cstring>
#include <utility>

#include "tools/xlhost/native_call.h"

#if !defined(_WIN32) || defined(_WIN64)
#error "native_call_stdcall.cpp is for 32-bit Windows"
#endif

namespace xlhost {
namespace {

constexpr std::size_t kMaxWords = 255;

template <std::size_t>
using Word = std::uint32_t;

template <typename R, std::size_t... I>
R CallWith(void* fn, const std::uint32_t* w, std::index_sequence<I...>) {
    using Fn = R(__stdcall*)(Word<I>...);
    return reinterpret_cast<Fn>(fn)(w[I]...);
}

template <typename R, std::size_t N>
R CallN(void* fn, const std::uint32_t* w) {
    return CallWith<R>(fn, w, std::make_index_sequence<N>{});
}

template <typename R, std::size_t... N>
constexpr auto MakeTable(std::index_sequence<N...>) {
    return std::array<R (*)(void*, const std::uint32_t*), sizeof...(N)>{&CallN<R, N>...};
}

const auto kWordCallers = MakeTable<std::uint32_t>(std::make_index_sequence<kMaxWords + 1>{});
const auto kDoubleCallers = MakeTable<double>(std::make_index_sequence<kMaxWords + 1>{});

}  // namespace

NativeResult CallNative(void* fn, NativeReturn ret, const NativeArgs& args) {
    std::array<std::uint32_t, kMaxWords + 1> words{};
    std::size_t n = 0;
    for (const auto& slot : args.Slots()) {
        if (slot.isDouble) {
            if (n + 2 > kMaxWords) return {};
            std::memcpy(&words[n], &slot.number, sizeof(double));
            n += 2;
        } else {
            if (n + 1 > kMaxWords) return {};
            words[n++] = static_cast<std::uint32_t>(slot.word);
        }
    }
    NativeResult result;
    result.ok = true;
    if (ret == NativeReturn::Double) {
        result.number = kDoubleCallers[n](fn, words.data());
    } else {
        result.word = kWordCallers[n](fn, words.data());
    }
    return result;
}

}  // namespace xlhost
