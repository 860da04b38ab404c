// The entry points Excel calls during the add-in's life.
#include "addin/brantwell_veltrana_app.h"
#include "addin/exports.h"
#include "addin/registration.h"
#include "addin/registration_tables.h"
#include "addin/version.h"
#include "net/setup/server_setup_exports.h"
#include "platform/module_pin.h"
#include "xl/boundary.h"
#include "xl/excel_call.h"
#include "xl/temp_values.h"
#include "xl/value_pool.h"

using namespace addin;
using namespace xl;

XLL_EXPORT int XLL_CALL xlAutoOpen() {
    // First of all, before any worker thread starts: the module stays loaded for the rest of the process,
    // as worker threads (table fetch, catalogue refresh, task queue, reference lists) may still run inside
    // it when Excel removes the add-in.
    platform::PinThisModule();
    return GuardedCommand("xlAutoOpen", [] {
        GlobalValuePools();  // creates both pool locks
        TempValues().Reset();
        TheApp().LoadSettings();
        xl::XLOPER* moduleText = LoadModuleText();
        RegisterCommands(moduleText);
        AddVeltranaMenu();
        RegisterFunctions(moduleText);
        return 1;
    });
}

XLL_EXPORT int XLL_CALL xlAutoClose() {
    return GuardedCommand("xlAutoClose", [] {
        RemoveVeltranaMenu();
        DeleteRegisteredNames();  // Excel unregisters the procedures itself after this
        return 1;
    });
}

XLL_EXPORT int XLL_CALL xlAutoAdd() {
    return GuardedCommand("xlAutoAdd", [] {
        TheApp().LoadSettings();
        net::RunServerSetupDialog();  // its answer does not matter here
        return 1;
    });
}

XLL_EXPORT int XLL_CALL xlAutoRemove() { return 1; }

XLL_EXPORT xl::XLOPER* XLL_CALL xlAutoRegister(xl::XLOPER*) {
    return GuardedResult("xlAutoRegister", [] { return StaticError(xl::xlerrValue); });
}

XLL_EXPORT xl::XLOPER* XLL_CALL xlAddInManagerInfo(xl::XLOPER* action) {
    return GuardedResult("xlAddInManagerInfo", [action] {
        // Static answers without the DLL-free bit: Excel copies them.
        static xl::XLOPER actionCode;
        static_assert(sizeof VELTRANA_ADDIN_NAME - 1 < 256, "the add-in name fits a counted text");
        static char nameText[sizeof VELTRANA_ADDIN_NAME + 1] = "?" VELTRANA_ADDIN_NAME;
        nameText[0] = static_cast<char>(sizeof VELTRANA_ADDIN_NAME - 1);  // the length byte
        static xl::XLOPER name;
        name.val.str = nameText;
        name.xltype = xl::xltypeStr;

        actionCode = xl::XLOPER{};
        xl::XLOPER targetType{};
        targetType.val.w = static_cast<short>(xl::xltypeInt);
        targetType.xltype = xl::xltypeInt;
        if (action && XlCall4(xl::xlCoerce, &actionCode, {action, &targetType}) == xl::xlretSuccess &&
            xl::BaseType(actionCode.xltype) == xl::xltypeInt && actionCode.val.w == 1) {
            return &name;
        }
        return StaticError(xl::xlerrValue);
    });
}

XLL_EXPORT void XLL_CALL xlAutoFree12(xl::XLOPER12* value) {
    GuardedVoid("xlAutoFree12", [value] { GlobalValuePools().Free12(value); });
}

XLL_EXPORT void XLL_CALL SetExcel12EntryPt(xl::MdCallBack12Proc callback) {
    GuardedVoid("_SetExcel12EntryPt", [callback] { HandOverExcel12EntryPoint(callback); });
}

namespace {
constexpr std::int32_t kOk = 0;                                                  // S_OK
constexpr std::int32_t kFalse = 1;                                               // S_FALSE
constexpr std::int32_t kClassNotAvailable = static_cast<std::int32_t>(0x80040111);  // CLASS_E_CLASSNOTAVAILABLE
}  // namespace

// The add-in serves no COM classes.
XLL_EXPORT std::int32_t XLL_CALL DllGetClassObject(const void*, const void*, void** object) {
    if (object) *object = nullptr;
    return kClassNotAvailable;
}

// Worker threads and values handed to Excel outlive any COM client, so the module never offers to unload.
XLL_EXPORT std::int32_t XLL_CALL DllCanUnloadNow() { return kFalse; }

XLL_EXPORT std::int32_t XLL_CALL DllRegisterServer() { return kOk; }
