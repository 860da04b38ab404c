#include "tools/xlhost/register_function.h"

#include "addin/xl_api.h"
#include "tools/xlhost/coerce.h"
#include "tools/xlhost/function_call.h"
#include "tools/xlhost/text_codec.h"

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

    Registration entry;
    entry.module = module;
    entry.procedure = procedure;
    entry.typeText = TextArg(args, 2);
    entry.functionText = TextArg(args, 3);
    std::string error;
    auto type = ParseTypeText(entry.typeText, error);
    if (!type) return Value::Error(xl::xlerrValue);
    entry.type = *type;
    if (Given(args, 5)) {
        auto macroType = ToNumber(args[5]);
        if (!macroType || (*macroType != 0 && *macroType != 1 && *macroType != 2)) return Value::Error(xl::xlerrValue);
        entry.macroType = static_cast<int>(*macroType);
    }
    entry.address = host.Addin()->Symbol(procedure.c_str());
    if (entry.address == nullptr) return Value::Error(xl::xlerrValue);
    return Value::Number(host.GetRegistrations().Add(std::move(entry)));
}

}  // namespace xlhost
