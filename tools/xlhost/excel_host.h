// The host's stand-in for Excel: the add-in module, the worksheet, the menu bars, the registrations,
// the asynchronous calls and the calculation threads. One per process; the exported callbacks reach it
// through Current().
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/xlhost/async_tracker.h"
#include "tools/xlhost/free_table.h"
#include "tools/xlhost/loader.h"
#include "tools/xlhost/menu_model.h"
#include "tools/xlhost/registrations.h"
#include "tools/xlhost/sheet.h"
#include "tools/xlhost/thread_pool.h"
#include "xl/xl_api.h"

namespace xlhost {

// Who is running add-in code on this thread, as xlfCaller and the command callbacks see it.
enum class CallerKind { None, Cell, Command, AddinEvent };

struct Caller {
    CallerKind kind = CallerKind::None;
    Area area;  // Cell: the calling cell, or the array formula's whole range
};

// The registered function the calling thread runs now, as the callbacks judge it: what it may call is
// decided by how it was registered, and after xlCoerce answered xlretUncalced it may only call xlFree.
struct FunctionCall {
    std::string function;        // its Excel name (or procedure)
    bool threadSafe = false;     // registered with '$'
    bool uncalculated = false;   // a callback of this call answered xlretUncalced
};

// Makes `call` the calling thread's running function for the scope's lifetime.
class FunctionCallScope {
public:
    explicit FunctionCallScope(FunctionCall& call);
    ~FunctionCallScope();
    FunctionCallScope(const FunctionCallScope&) = delete;
    FunctionCallScope& operator=(const FunctionCallScope&) = delete;

    // The thread's running function, or null outside one (xlAutoOpen, a command's own code included).
    static FunctionCall* Current();

private:
    FunctionCall* saved_;
};

// Makes `sheet` the sheet the calling thread's formula lives on for the scope's lifetime: its
// references, its caller and ExcelHost::GetSheet() name that sheet.
class SheetScope {
public:
    explicit SheetScope(Sheet& sheet);
    ~SheetScope();
    SheetScope(const SheetScope&) = delete;
    SheetScope& operator=(const SheetScope&) = delete;

private:
    Sheet* saved_;
};

// Sets the calling thread's caller for the scope's lifetime.
class CallerScope {
public:
    CallerScope(CallerKind kind, Area area = {});
    ~CallerScope();
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

    static const Caller& Current();

private:
    Caller saved_;
};

class ExcelHost {
public:
    struct Options {
        int threads = 4;
        std::chrono::milliseconds asyncWait{30000};  // how long a call may take to complete its handle
    };

    explicit ExcelHost(Options options);
    ~ExcelHost();
    ExcelHost(const ExcelHost&) = delete;
    ExcelHost& operator=(const ExcelHost&) = delete;

    static ExcelHost* Current();

    // Loads the add-in and hands over the version-12 callback. addinPath is kept as given: it is
    // what xlGetName answers.
    bool LoadAddin(const std::string& addinPath, std::string& error);
    void OpenAddin();   // xlAutoOpen
    void CloseAddin();  // xlAutoClose
    // As Excel removes an add-in: xlAutoClose, then the module is unloaded (FreeLibrary, dlclose). A
    // module that pinned itself stays mapped; one that did not must have stopped its threads. The
    // calculation threads end before the unload; nothing calculates afterwards.
    void UnloadAddin();

    const AddinModule* Addin() const { return addin_.get(); }
    const std::string& AddinPath() const { return addinPath_; }

    // The sheet of the formula this thread calculates, else the first (active) sheet.
    Sheet& GetSheet();
    Sheet& FirstSheet() { return *sheets_.front(); }
    // The sheet named "Sheet2" or "[Book1]Sheet2" (any case), created when asked to; null when absent.
    Sheet* FindSheet(std::string_view name, bool create = false);
    Sheet* SheetById(std::uintptr_t id);

    MenuModel& Menus() { return menus_; }
    Registrations& GetRegistrations() { return registrations_; }
    AsyncTracker& Async() { return async_; }
    FreeTable& Frees() { return frees_; }
    ThreadPool& Pool() { return *pool_; }
    std::chrono::milliseconds AsyncWait() const { return options_.asyncWait; }
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Gives a result carrying xlbitDLLFree back to the add-in.
    void AutoFree12(xl::XLOPER12* oper) const;
    void AutoFree(xl::XLOPER* oper) const;

    // Names deleted through xlfSetName without a value (as an add-in does in xlAutoClose), in order.
    void RecordDeletedName(std::string name);
    std::vector<std::string> DeletedNames() const;

    // Contract breaches by the add-in (an asynchronous handle completed twice or never).
    void ReportBreach(std::string message);
    std::vector<std::string> Breaches() const;

private:
    Options options_;
    std::thread::id mainThread_;
    std::unique_ptr<AddinModule> addin_;
    std::string addinPath_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    MenuModel menus_;
    Registrations registrations_;
    AsyncTracker async_;
    FreeTable frees_;
    std::unique_ptr<ThreadPool> pool_;
    void(XLL_CALL* autoFree12_)(xl::XLOPER12*) = nullptr;
    void(XLL_CALL* autoFree_)(xl::XLOPER*) = nullptr;
    mutable std::mutex breachMutex_;
    std::vector<std::string> breaches_;
    std::vector<std::string> deletedNames_;
};

}  // namespace xlhost
