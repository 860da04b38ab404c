#include "tools/xlhost/register_function.h"

#include <cmath>

#include "tools/xlhost/calculation_state.h"
#include "tools/xlhost/coerce.h"
#include "tools/xlhost/function_call.h"
#include "tools/xlhost/text_codec.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

std::string_view FileName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The add-in, named by its path as loaded or by its file name alone.
bool NamesTheAddin(const ExcelHost& host, const std::string& module) {
    return EqualsIgnoreCase(module, host.AddinPath()) || EqualsIgnoreCase(FileName(module), FileName(host.AddinPath()));
}

std::string TextArg(const std::vector<Value>& args, std::size_t i) {
    if (i >= args.size()) return {};
    auto text = ToText(args[i]);
    return text ? *text : std::string();
}

bool Given(const std::vector<Value>& args, std::size_t i) {
    return i < args.size() && args[i].kind != ValueKind::Missing && args[i].kind != ValueKind::Nil;
}

// A registration of an exported procedure of the add-in with a type text, not yet in the table.
std::optional<Registration> DescribeProcedure(ExcelHost& host, const std::string& module, const std::string& procedure,
                                              const std::string& typeText) {
    if (host.Addin() == nullptr || !NamesTheAddin(host, module) || procedure.empty()) return std::nullopt;
    Registration entry;
    entry.module = module;
    entry.procedure = procedure;
    entry.typeText = typeText;
    std::string error;
    auto type = ParseTypeText(typeText, error);
    if (!type) return std::nullopt;
    entry.type = *type;
    entry.address = host.Addin()->Symbol(procedure.c_str());
    if (entry.address == nullptr) return std::nullopt;
    return entry;
}

// REGISTER(module, procedure) without a type text: the add-in registers the procedure itself in
// xlAutoRegister12 (or xlAutoRegister), and its answer is REGISTER's answer.
Value AutoRegister(ExcelHost& host, const std::string& procedure) {
    const AddinModule* addin = host.Addin();
    Registration entry;
    std::string error;
    if (void* fn = addin->Symbol("xlAutoRegister12")) {
        entry.address = fn;
        entry.type = *ParseTypeText("UU", error);
    } else if (void* fn = addin->Symbol("xlAutoRegister")) {
        entry.address = fn;
        entry.type = *ParseTypeText("RR", error);
    } else {
        return Value::Error(xl::xlerrValue);
    }
    entry.procedure = "xlAutoRegister";
    return CallRegisteredFunction(host, entry, {Value::Text(procedure)});
}

}  // namespace

Value RegisterFunction(ExcelHost& host, const std::vector<Value>& args) {
    host.GetRegistrations().LogCall(args);
    if (args.size() < 2 || host.Addin() == nullptr) return Value::Error(xl::xlerrValue);
    const std::string module = TextArg(args, 0);
    const std::string procedure = TextArg(args, 1);
    if (!NamesTheAddin(host, module) || procedure.empty()) return Value::Error(xl::xlerrValue);
    if (!Given(args, 2)) return AutoRegister(host, procedure);

    auto entry = DescribeProcedure(host, module, procedure, TextArg(args, 2));
    if (!entry) return Value::Error(xl::xlerrValue);
    entry->functionText = TextArg(args, 3);
    if (Given(args, 5)) {
        auto macroType = ToNumber(args[5]);
        if (!macroType || (*macroType != 0 && *macroType != 1 && *macroType != 2)) return Value::Error(xl::xlerrValue);
        entry->macroType = static_cast<int>(*macroType);
    }
    return Value::Number(host.GetRegistrations().Add(std::move(*entry)));
}

Value RegisterId(ExcelHost& host, const std::vector<Value>& args) {
    if (args.size() < 2 || args.size() > 3) return Value::Error(xl::xlerrValue);
    const std::string module = TextArg(args, 0);
    const std::string procedure = TextArg(args, 1);
    if (!Given(args, 2)) {
        if (host.Addin() == nullptr || !NamesTheAddin(host, module)) return Value::Error(xl::xlerrValue);
        auto id = host.GetRegistrations().FindId(procedure);
        return id ? Value::Number(*id) : Value::Error(xl::xlerrValue);
    }
    auto entry = DescribeProcedure(host, module, procedure, TextArg(args, 2));
    if (!entry) return Value::Error(xl::xlerrValue);
    if (auto id = host.GetRegistrations().FindId(procedure)) return Value::Number(*id);
    return Value::Number(host.GetRegistrations().Add(std::move(*entry)));
}

Value CallProcedure(ExcelHost& host, const std::vector<Value>& args) {
    const Sheet& sheet = host.GetSheet();
    const Value kValueError = Value::Error(xl::xlerrValue);
    if (args.empty()) return kValueError;
    // The leading arguments name the procedure; they are plain values.
    std::vector<Value> head;
    for (std::size_t i = 0; i < args.size() && i < 3; ++i) {
        if (NoteUncalculated(sheet, args[i])) return Value::Error(xl::xlerrNA);
        head.push_back(ScalarOf(args[i], sheet));
    }
    if (head[0].kind == ValueKind::Error) return head[0];

    std::optional<Registration> entry;
    std::size_t first = 0;  // the first argument for the procedure
    if (head[0].kind == ValueKind::Number || head[0].kind == ValueKind::Integer) {
        const double id = *ToNumber(head[0]);
        if (id != std::trunc(id) || std::fabs(id) > 2e9) return kValueError;
        entry = host.GetRegistrations().FindById(static_cast<int>(id));
        first = 1;
    } else {
        if (head.size() < 3) return kValueError;
        for (const Value& v : head) {
            if (v.kind == ValueKind::Error) return v;
        }
        entry = DescribeProcedure(host, TextArg(head, 0), TextArg(head, 1), TextArg(head, 2));
        first = 3;
    }
    if (!entry || entry->IsCommand()) return kValueError;
    return CallRegisteredFunction(host, *entry, std::vector<Value>(args.begin() + static_cast<std::ptrdiff_t>(first), args.end()));
}

}  // namespace xlhost
