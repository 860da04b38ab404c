// 64-bit Windows: one calling convention for every procedure. Each argument takes one 8-byte slot; the
// first four travel in registers chosen by position and type (rcx, rdx, r8, r9 for integers and pointers,
// xmm0 to xmm3 for doubles), the rest on the stack in order above 32 bytes of home space, and the caller
// removes them. A small thunk loads each of the first four slots into both registers of its position, so
// the callee reads whichever its own signature names, and copies the rest to the stack. Doubles come
// back in xmm0, everything else in rax; the thunk leaves both as the callee set them, so one body serves
// both result types.
#include <array>
#include <bit>
#include <cstring>

#include "tools/xlhost/native_call.h"

#if !defined(_WIN64) || !defined(__x86_64__)
#error "native_call_win64.cpp is for 64-bit Windows on x86-64"
#endif

// xlhost_call_win64(fn, slots, stackSlots): slots holds at least four entries and then stackSlots more.
__asm__(R"(
    .text
    .p2align 4
    .globl xlhost_call_win64_word
    .globl xlhost_call_win64_double
xlhost_call_win64_word:
xlhost_call_win64_double:
    pushq %rbp
    movq %rsp, %rbp
    pushq %rsi
    pushq %rdi
    movq %rcx, %r10
    movq %rdx, %r11
    leaq 47(,%r8,8), %rax
    andq $-16, %rax
    subq %rax, %rsp
    leaq 32(%r11), %rsi
    leaq 32(%rsp), %rdi
    movq %r8, %rcx
    cld
    rep movsq
    movq 0(%r11), %rcx
    movq 8(%r11), %rdx
    movq 16(%r11), %r8
    movq 24(%r11), %r9
    movq %rcx, %xmm0
    movq %rdx, %xmm1
    movq %r8, %xmm2
    movq %r9, %xmm3
    call *%r10
    leaq -16(%rbp), %rsp
    popq %rdi
    popq %rsi
    popq %rbp
    ret
)");

extern "C" std::uint64_t xlhost_call_win64_word(void* fn, const std::uint64_t* slots, std::size_t stackSlots);
extern "C" double xlhost_call_win64_double(void* fn, const std::uint64_t* slots, std::size_t stackSlots);

namespace xlhost {
namespace {

constexpr std::size_t kMaxWords = 255;
constexpr std::size_t kRegisterSlots = 4;

}  // namespace

NativeResult CallNative(void* fn, NativeReturn ret, const NativeArgs& args) {
    std::array<std::uint64_t, kMaxWords> words{};
    std::size_t n = 0;
    for (const auto& slot : args.Slots()) {
        if (n == kMaxWords) return {};
        words[n++] = slot.isDouble ? std::bit_cast<std::uint64_t>(slot.number) : std::uint64_t{slot.word};
    }
    const std::size_t onStack = n > kRegisterSlots ? n - kRegisterSlots : 0;
    NativeResult result;
    result.ok = true;
    if (ret == NativeReturn::Double) {
        result.number = xlhost_call_win64_double(fn, words.data(), onStack);
    } else {
        result.word = static_cast<std::uintptr_t>(xlhost_call_win64_word(fn, words.data(), onStack));
    }
    return result;
}

}  // namespace xlhost
