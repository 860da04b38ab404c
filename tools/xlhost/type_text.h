// Registration type texts ("UUJCCC$", ">CCNUUUUX!$"): the return type, the argument types and the
// flags that follow them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlhost {

enum class TypeCode {
    Bool,         // A  short boolean
    Double,       // B  double (8 bytes on the stack)
    CString,      // C  null-terminated byte string
    CStringW,     // C% null-terminated 16-bit string
    Counted,      // D  byte string with a leading length byte
    CountedW,     // D% 16-bit string with a leading length element
    DoublePtr,    // E  pointer to double
    UShort,       // H  unsigned short
    Short,        // I  short
    Int,          // J  32-bit integer
    BoolPtr,      // L  pointer to short boolean
    ShortPtr,     // M  pointer to short
    IntPtr,       // N  pointer to 32-bit integer
    Oper,         // P  old-style value, references resolved
    Oper12,       // Q  version-12 value, references resolved
    OperRef,      // R  old-style value, references passed
    Oper12Ref,    // U  version-12 value, references passed
    AsyncHandle,  // X  asynchronous call handle (an argument only)
};

struct TypeText {
    bool voidReturn = false;  // ">": the result arrives through the asynchronous handle
    TypeCode result = TypeCode::Oper12;
    std::vector<TypeCode> args;
    bool isVolatile = false;       // "!"
    bool threadSafe = false;       // "$"
    bool macroEquivalent = false;  // "#"
    bool clusterSafe = false;      // "&"
    int asyncArgIndex = -1;        // position of the X argument, or -1

    // Number of arguments a formula supplies (the X handle is the host's).
    std::size_t FormulaArgCount() const { return args.size() - (asyncArgIndex >= 0 ? 1 : 0); }
};

// Parses a type text; on failure returns nothing and says why.
std::optional<TypeText> ParseTypeText(std::string_view text, std::string& error);

}  // namespace xlhost
