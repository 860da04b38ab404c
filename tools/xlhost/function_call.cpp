/*
 * Calls a registered add-in function with formula argument values. CallRegisteredFunction walks
 * the registration's type codes, and Marshal turns each value into a native word, double or
 * arena-held pointer. An argument error stops the walk, and that error becomes the result without
 * any call. The native call runs inside a FunctionCallScope, with the calculation state's
 * macro-equivalent flag set for its duration. ReadResult then turns the return into a Value and
 * gives back returned records. For a void asynchronous function, the host waits for the handle to
 * be completed or reports a breach.
 */
#include "tools/xlhost/function_call.h"

#include <cmath>
#include <cstring>

#include "tools/xlhost/calculation_state.h"
#include "tools/xlhost/coerce.h"
#include "tools/xlhost/native_call.h"
#include "tools/xlhost/text_codec.h"
#include "tools/xlhost/xloper_convert.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

// Null-terminated results are read up to this many characters at most.
constexpr std::size_t kMaxTerminatedText = 32767;

// The arena owns every pointer pushed into native, so it must outlive the native call.
struct Marshalled {
    NativeArgs native;
    XlArena arena;
    AsyncTracker::Call* asyncCall = nullptr;
    std::optional<Value> earlyResult;  // an argument error: the function is not called
};

// Truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2. Magnitudes above 9e15, or values
// that are not numbers, give nullopt.
std::optional<long long> WholeNumber(const Value& v) {
    auto n = ToNumber(v);
    if (!n || std::fabs(*n) > 9e15) return std::nullopt;
    return static_cast<long long>(std::trunc(*n));
}

// Converts one formula argument for one type code, or sets earlyResult.
void Marshal(ExcelHost& host, const Registration& entry, TypeCode code, const Value& arg, Marshalled& m) {
    // The sheet of the calling formula; references in the arguments are read from it.
    const Sheet& sheet = host.GetSheet();
    const bool omitted = arg.kind == ValueKind::Missing;
    auto fail = [&m](Value v) { m.earlyResult = std::move(v); };
    // A value the host reads for the function must be calculated first: the formula waits and the
    // function is not called.
    const bool passesReference = code == TypeCode::Oper12Ref || code == TypeCode::OperRef || code == TypeCode::AsyncHandle;
    // References passed as references, and the async handle, skip this check. Anything the host
    // reads on the function's behalf must already be calculated, or the call is skipped with #N/A.
    if (!passesReference && NoteUncalculated(sheet, arg)) return fail(Value::Error(xl::xlerrNA));

    switch (code) {
        case TypeCode::Oper12Ref:
        case TypeCode::Oper12: {
            auto* oper = m.arena.Make<xl::XLOPER12>();
            // Oper12 and Oper receive the dereferenced value, while their Ref variants receive the
            // reference itself.
            ToXloper12(code == TypeCode::Oper12 ? Dereference(arg, sheet) : arg, *oper, m.arena);
            m.native.PushPointer(oper);
            return;
        }
        case TypeCode::OperRef:
        case TypeCode::Oper: {
            auto* oper = m.arena.Make<xl::XLOPER>();
            ToXloper(code == TypeCode::Oper ? Dereference(arg, sheet) : arg, *oper, m.arena);
            m.native.PushPointer(oper);
            return;
        }
        case TypeCode::AsyncHandle: {
            // The handle exists before later arguments are marshalled, which is why
            // CallRegisteredFunction completes it when a later argument fails.
            m.asyncCall = host.Async().Begin(entry.functionText.empty() ? entry.procedure : entry.functionText);
            m.native.PushPointer(&m.asyncCall->handle);
            return;
        }
        default: break;
    }

    // Every other parameter takes one plain value: errors are the answer without a call.
    const Value v = omitted ? Value::Nil() : ScalarOf(arg, sheet);
    if (v.kind == ValueKind::Error) return fail(v);
    const Value kValueError = Value::Error(xl::xlerrValue);

    switch (code) {
        case TypeCode::Bool:
        case TypeCode::BoolPtr: {
            auto b = ToBoolean(v);
            if (!b) return fail(kValueError);
            if (code == TypeCode::Bool) {
                m.native.PushWord(*b ? 1 : 0);
            } else {
                auto* p = m.arena.Make<short>();
                *p = *b ? 1 : 0;
                m.native.PushPointer(p);
            }
            return;
        }
        case TypeCode::Double:
        case TypeCode::DoublePtr: {
            auto n = ToNumber(v);
            if (!n) return fail(kValueError);
            if (code == TypeCode::Double) {
                m.native.PushDouble(*n);
            } else {
                auto* p = m.arena.Make<double>();
                *p = *n;
                m.native.PushPointer(p);
            }
            return;
        }
        case TypeCode::UShort:
        case TypeCode::Short:
        case TypeCode::ShortPtr:
        case TypeCode::Int:
        case TypeCode::IntPtr: {
            auto n = WholeNumber(v);
            // UShort allows 0..65535, Int and IntPtr allow the signed 32-bit range, and Short and
            // ShortPtr the signed 16-bit range. For Short, 70000 gives #NUM!, while text that is
            // not a number gives #VALUE!.
            const long long lo = code == TypeCode::UShort ? 0 : (code == TypeCode::Int || code == TypeCode::IntPtr) ? -2147483648LL : -32768;
            const long long hi = code == TypeCode::UShort ? 65535 : (code == TypeCode::Int || code == TypeCode::IntPtr) ? 2147483647LL : 32767;
            if (!n || *n < lo || *n > hi) return fail(Value::Error(n ? xl::xlerrNum : xl::xlerrValue));
            if (code == TypeCode::ShortPtr) {
                auto* p = m.arena.Make<short>();
                *p = static_cast<short>(*n);
                m.native.PushPointer(p);
            } else if (code == TypeCode::IntPtr) {
                auto* p = m.arena.Make<std::int32_t>();
                *p = static_cast<std::int32_t>(*n);
                m.native.PushPointer(p);
            } else {
                // The value is sign-extended to pointer width, so -1 is passed with all bits set.
                m.native.PushWord(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(*n)));
            }
            return;
        }
        case TypeCode::CString:
        case TypeCode::Counted: {
            auto text = ToText(v);
            if (!text) return fail(kValueError);
            const std::string bytes = Utf8ToAnsi(*text);
            // A counted string keeps its length in one byte, so text over 255 ANSI bytes fails.
            // The two extra slots leave room for the length byte and a terminator.
            if (bytes.size() > 255) return fail(kValueError);
            auto* p = m.arena.Make<char>(bytes.size() + 2);
            if (code == TypeCode::CString) {
                std::memcpy(p, bytes.data(), bytes.size());
            } else {
                p[0] = static_cast<char>(static_cast<unsigned char>(bytes.size()));
                std::memcpy(p + 1, bytes.data(), bytes.size());
            }
            m.native.PushPointer(p);
            return;
        }
        case TypeCode::CStringW:
        case TypeCode::CountedW: {
            auto text = ToText(v);
            if (!text) return fail(kValueError);
            const std::u16string wide = Utf8ToUtf16(*text);
            // The count lives in the first char16_t, and lengths above 32767 are refused.
            if (wide.size() > 32767) return fail(kValueError);
            auto* p = m.arena.Make<char16_t>(wide.size() + 2);
            if (code == TypeCode::CStringW) {
                std::copy(wide.begin(), wide.end(), p);
            } else {
                p[0] = static_cast<char16_t>(wide.size());
                std::copy(wide.begin(), wide.end(), p + 1);
            }
            m.native.PushPointer(p);
            return;
        }
        // Any type code not handled above yields #VALUE!.
        default: return fail(kValueError);
    }
}

template <typename Char>
std::basic_string<Char> ReadTerminated(const Char* p) {
    std::basic_string<Char> out;
    // Reading stops at 32767 characters even without a terminator.
    for (std::size_t i = 0; i < kMaxTerminatedText && p[i] != 0; ++i) out.push_back(p[i]);
    return out;
}

// NaN and infinities become #NUM!.
Value NumberResult(double n) { return std::isfinite(n) ? Value::Number(n) : Value::Error(xl::xlerrNum); }

// Reads a returned record, then gives it back: xlAutoFree for the add-in's own, xlFree for the host's.
Value TakeOper12(ExcelHost& host, xl::XLOPER12* oper) {
    if (oper == nullptr) return Value::Error(xl::xlerrNum);
    // The value is read before either release, because both may free storage the record points to.
    Value value = FromXloper12(*oper);
    // xlbitXLFree marks storage the host lent, which is released from the FreeTable. xlbitDLLFree
    // marks the add-in's own storage, which goes back through xlAutoFree12.
    if (oper->xltype & xl::xlbitXLFree) host.Frees().Release(StoragePointer(*oper));
    if (oper->xltype & xl::xlbitDLLFree) host.AutoFree12(oper);
    return value;
}

Value TakeOper(ExcelHost& host, xl::XLOPER* oper) {
    if (oper == nullptr) return Value::Error(xl::xlerrNum);
    Value value = FromXloper(*oper);
    if (oper->xltype & xl::xlbitXLFree) host.Frees().Release(StoragePointer(*oper));
    if (oper->xltype & xl::xlbitDLLFree) host.AutoFree(oper);
    return value;
}

template <typename T>
const T* As(std::uintptr_t word) {
    return reinterpret_cast<const T*>(word);
}

Value ReadResult(ExcelHost& host, TypeCode code, const NativeResult& r) {
    const std::uintptr_t w = r.word;
    switch (code) {
        // Only the low 16 bits count for a Bool: a word of 0x10000 reads as FALSE.
        case TypeCode::Bool: return Value::Boolean((w & 0xFFFF) != 0);
        case TypeCode::Double: return NumberResult(r.number);
        case TypeCode::UShort: return Value::Number(static_cast<std::uint16_t>(w));
        // The word is truncated to 16 bits, so 0xFFFF reads as -1.
        case TypeCode::Short: return Value::Number(static_cast<std::int16_t>(w));
        case TypeCode::Int: return Value::Number(static_cast<std::int32_t>(w));
        default: break;
    }
    // Every code below is a pointer, and a null one gives #NUM!.
    if (w == 0) return Value::Error(xl::xlerrNum);  // a null pointer result
    switch (code) {
        case TypeCode::DoublePtr: return NumberResult(*As<double>(w));
        case TypeCode::BoolPtr: return Value::Boolean(*As<short>(w) != 0);
        case TypeCode::ShortPtr: return Value::Number(*As<short>(w));
        case TypeCode::IntPtr: return Value::Number(*As<std::int32_t>(w));
        case TypeCode::CString: return Value::Text(AnsiToUtf8(ReadTerminated(As<char>(w))));
        case TypeCode::CStringW: return Value::Text(Utf16ToUtf8(ReadTerminated(As<char16_t>(w))));
        case TypeCode::Counted: {
            const auto* p = As<unsigned char>(w);
            // The first byte holds the length, so at most 255 bytes are read.
            return Value::Text(AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), p[0])));
        }
        case TypeCode::CountedW: {
            const auto* p = As<char16_t>(w);
            if (p[0] > 32767) return Value::Error(xl::xlerrValue);
            return Value::Text(Utf16ToUtf8(std::u16string_view(p + 1, p[0])));
        }
        case TypeCode::Oper:
        case TypeCode::OperRef: return TakeOper(host, reinterpret_cast<xl::XLOPER*>(w));
        case TypeCode::Oper12:
        case TypeCode::Oper12Ref: return TakeOper12(host, reinterpret_cast<xl::XLOPER12*>(w));
        default: return Value::Error(xl::xlerrValue);
    }
}

}  // namespace

Value CallRegisteredFunction(ExcelHost& host, const Registration& entry, const std::vector<Value>& args) {
    // More formula arguments than the registration takes give #VALUE! without a call. Fewer are
    // filled with Missing.
    if (args.size() > entry.type.FormulaArgCount()) return Value::Error(xl::xlerrValue);
    Marshalled m;
    std::size_t next = 0;
    for (const TypeCode code : entry.type.args) {
        Value arg = Value::Missing();
        // An async handle consumes no formula argument. For the codes (Double, AsyncHandle,
        // Double), args[0] and args[1] feed the two doubles.
        if (code != TypeCode::AsyncHandle && next < args.size()) arg = args[next];
        if (code != TypeCode::AsyncHandle) ++next;
        Marshal(host, entry, code, arg, m);
        if (m.earlyResult) {
            // A handle made before the failing argument is never given to the add-in.
            if (m.asyncCall) host.Async().Complete(m.asyncCall, *m.earlyResult);
            return *m.earlyResult;
        }
    }

    // Only a non-void Double result is read from the floating-point return. Every other result,
    // void included, uses the word.
    const NativeReturn kind =
        !entry.type.voidReturn && entry.type.result == TypeCode::Double ? NativeReturn::Double : NativeReturn::Word;
    // xlCoerce answers a macro-sheet-equivalent function with the old values of uncalculated cells.
    CalculationState* state = CalculationScope::Current();
    // The outer flag is saved and restored, so a call nested inside another call's callback leaves
    // the outer setting intact.
    const bool savedMacroEquivalent = state ? state->macroEquivalent : false;
    if (state) state->macroEquivalent = entry.type.macroEquivalent;
    FunctionCall call{entry.functionText.empty() ? entry.procedure : entry.functionText, entry.type.threadSafe};
    NativeResult r;
    {
        // The scope ends before the result is read, so the frees in ReadResult run with the outer
        // call current again.
        FunctionCallScope scope(call);
        r = CallNative(entry.address, kind, m.native);
    }
    if (state) state->macroEquivalent = savedMacroEquivalent;
    // A failed native call gives #VALUE!, and any handle already made is completed with that
    // error.
    if (!r.ok) {
        if (m.asyncCall) host.Async().Complete(m.asyncCall, Value::Error(xl::xlerrValue));
        return Value::Error(xl::xlerrValue);
    }
    // A function answered xlretUncalced gave up: its result is read (and given back) but not used.
    if (!entry.type.voidReturn) return ReadResult(host, entry.type.result, r);
    // An asynchronous one need not complete its handle then; the formula is calculated again.
    if (CalculationWaits()) return Value::Error(xl::xlerrNA);

    // Waits at most the configured AsyncWait, 30000 ms by default.
    auto completed = host.Async().Wait(m.asyncCall, host.AsyncWait());
    if (!completed) {
        // A handle not completed in time is recorded as a breach, and the formula gets
        // #GETTING_DATA.
        host.ReportBreach("asynchronous call of " + m.asyncCall->function + " was never completed");
        return Value::Error(xl::xlerrGettingData);
    }
    return *completed;
}

}  // namespace xlhost
