/*
 * Parses a registration type text from left to right. The first code is the return type, or '>'
 * when there is none. After that, each character is either a flag or an argument code read by
 * ReadCode. After the scan, '>' must come with exactly one X, and '$' may not be combined with
 * '#'. Any failure returns nullopt and leaves a message in error.
 */
#include "tools/xlhost/type_text.h"

namespace xlhost {
namespace {

// The 256th argument fails, so 255 is the most accepted.
constexpr std::size_t kMaxArgs = 255;

// Reads one type code at text[i] (with its '%' when it has one); advances i.
std::optional<TypeCode> ReadCode(std::string_view text, std::size_t& i) {
    const char c = text[i++];
    // Only C and D consume a following '%'. After any other code it stays unread, so "B%" fails
    // next as an unsupported argument '%'.
    const bool wide = i < text.size() && text[i] == '%';
    auto narrowOrWide = [&](TypeCode narrow, TypeCode w) {
        if (wide) ++i;
        return wide ? w : narrow;
    };
    switch (c) {
        case 'A': return TypeCode::Bool;
        case 'B': return TypeCode::Double;
        case 'C': return narrowOrWide(TypeCode::CString, TypeCode::CStringW);
        case 'D': return narrowOrWide(TypeCode::Counted, TypeCode::CountedW);
        case 'E': return TypeCode::DoublePtr;
        case 'H': return TypeCode::UShort;
        case 'I': return TypeCode::Short;
        case 'J': return TypeCode::Int;
        case 'L': return TypeCode::BoolPtr;
        case 'M': return TypeCode::ShortPtr;
        case 'N': return TypeCode::IntPtr;
        case 'P': return TypeCode::Oper;
        case 'Q': return TypeCode::Oper12;
        case 'R': return TypeCode::OperRef;
        case 'U': return TypeCode::Oper12Ref;
        case 'X': return TypeCode::AsyncHandle;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<TypeText> ParseTypeText(std::string_view text, std::string& error) {
    TypeText type;
    if (text.empty()) {
        error = "empty type text";
        return std::nullopt;
    }
    std::size_t i = 0;
    if (text[0] == '>') {
        type.voidReturn = true;
        i = 1;
    } else {
        auto code = ReadCode(text, i);
        // X is never a return type, so "XB" fails here.
        if (!code || *code == TypeCode::AsyncHandle) {
            error = "unsupported return type '" + std::string(1, text[0]) + "'";
            return std::nullopt;
        }
        type.result = *code;
    }
    while (i < text.size()) {
        switch (text[i]) {
            // Flags are checked at every position, so they may appear between arguments as well as
            // at the end.
            case '!': type.isVolatile = true; ++i; continue;
            case '$': type.threadSafe = true; ++i; continue;
            case '#': type.macroEquivalent = true; ++i; continue;
            case '&': type.clusterSafe = true; ++i; continue;
            default: break;
        }
        const char c = text[i];
        auto code = ReadCode(text, i);
        if (!code) {
            error = "unsupported argument type '" + std::string(1, c) + "'";
            return std::nullopt;
        }
        if (*code == TypeCode::AsyncHandle) {
            if (type.asyncArgIndex >= 0) {
                error = "more than one asynchronous handle";
                return std::nullopt;
            }
            // The index is taken before the push, so ">CCX" records 2.
            type.asyncArgIndex = static_cast<int>(type.args.size());
        }
        type.args.push_back(*code);
        if (type.args.size() > kMaxArgs) {
            error = "more than 255 arguments";
            return std::nullopt;
        }
    }
    // "BX" has X without '>', and ">CC" has '>' without X, so both fail here.
    if (type.voidReturn != (type.asyncArgIndex >= 0)) {
        error = "'>' and the asynchronous handle 'X' go together";
        return std::nullopt;
    }
    if (type.threadSafe && type.macroEquivalent) {
        error = "a function cannot be both thread-safe and macro-sheet equivalent";
        return std::nullopt;
    }
    return type;
}

}  // namespace xlhost
