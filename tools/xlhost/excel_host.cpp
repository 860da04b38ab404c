/*
 * Implements the process-wide host and the thread-local scopes that tell callbacks which function,
 * sheet and caller are active on the calling thread. The constructor stores itself in a global
 * that Current() returns, records the main thread, starts the calculation pool and creates one
 * default sheet. The destructor ends the pool before it clears the global. LoadAddin resolves the
 * add-in's optional free hooks and hands it the version-12 callback. UnloadAddin closes the
 * add-in, ends the threads, drops the hooks and unloads the module, in that order. Sheet lookup
 * compares short names without regard to ASCII case, and one mutex guards both the breach list and
 * the deleted-name list.
 */
#include "tools/xlhost/excel_host.h"

#include "tools/xlhost/host_platform.h"

// The version-12 callback the host exports (callback_entry.cpp).
XLL_EXPORT int XLL_CALL MdCallBack12(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result);

namespace xlhost {
namespace {

// Set by the constructor and cleared by the destructor. A second host overwrites it, and
// destroying either host clears it.
ExcelHost* g_host = nullptr;
// Each thread has its own current caller, call and sheet. Each scope saves the previous value and
// restores it, so scopes nest.
thread_local Caller t_caller;
thread_local FunctionCall* t_call = nullptr;
thread_local Sheet* t_sheet = nullptr;

// "Sheet2" from "Sheet2" or "[Book1]Sheet2".
std::string_view ShortName(std::string_view name) {
    // Only a leading bracketed book name is removed. "[Book1" with no closing bracket is returned
    // unchanged.
    if (!name.empty() && name.front() == '[') {
        const auto close = name.find(']');
        if (close != std::string_view::npos) name.remove_prefix(close + 1);
    }
    return name;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Case folding covers ASCII letters only: "sheet2" matches "SHEET2", but non-ASCII bytes
        // must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// Saving the outer pointer lets a nested call restore the outer call when it ends. Scopes must
// therefore end in reverse order on the same thread.
FunctionCallScope::FunctionCallScope(FunctionCall& call) : saved_(t_call) { t_call = &call; }
FunctionCallScope::~FunctionCallScope() { t_call = saved_; }
FunctionCall* FunctionCallScope::Current() { return t_call; }

SheetScope::SheetScope(Sheet& sheet) : saved_(t_sheet) { t_sheet = &sheet; }
SheetScope::~SheetScope() { t_sheet = saved_; }

// The caller is stored by value, so its area stays valid after the constructor's arguments are
// gone.
CallerScope::CallerScope(CallerKind kind, Area area) : saved_(t_caller) { t_caller = Caller{kind, area}; }
CallerScope::~CallerScope() { t_caller = saved_; }
const Caller& CallerScope::Current() { return t_caller; }

ExcelHost::ExcelHost(Options options)
    : options_(options), mainThread_(std::this_thread::get_id()), pool_(std::make_unique<ThreadPool>(options.threads)) {
    // A first sheet exists from construction on, so GetSheet and FirstSheet always have a sheet to
    // return.
    sheets_.push_back(std::make_unique<Sheet>());
    g_host = this;
}

ExcelHost::~ExcelHost() {
    // The pool ends before the global is cleared, so tasks still running can reach the host
    // through Current().
    pool_.reset();
    g_host = nullptr;
}

ExcelHost* ExcelHost::Current() { return g_host; }

bool ExcelHost::LoadAddin(const std::string& addinPath, std::string& error) {
    // On failure addin_ becomes null, and addinPath_ keeps its previous value.
    addin_ = AddinModule::Load(addinPath, error);
    if (!addin_) return false;
    addinPath_ = addinPath;
    // Both hooks are optional. They stay null when the add-in does not export them, and
    // AutoFree12/AutoFree then do nothing.
    autoFree12_ = reinterpret_cast<void(XLL_CALL*)(xl::XLOPER12*)>(addin_->Symbol("xlAutoFree12"));
    autoFree_ = reinterpret_cast<void(XLL_CALL*)(xl::XLOPER*)>(addin_->Symbol("xlAutoFree"));
    using SetEntryPoint = void(XLL_CALL*)(void*);
    // The add-in receives MdCallBack12 only if it exports the entry-point setter.
    if (auto set = reinterpret_cast<SetEntryPoint>(addin_->Symbol(kSetExcel12EntryPtName))) {
        set(reinterpret_cast<void*>(&MdCallBack12));
    }
    return true;
}

void ExcelHost::OpenAddin() {
    using Entry = int(XLL_CALL*)();
    // Does nothing when no add-in is loaded or it has no xlAutoOpen. The scope makes callbacks
    // made during the open see an AddinEvent caller. The entry's return value is ignored.
    if (auto open = reinterpret_cast<Entry>(addin_ ? addin_->Symbol("xlAutoOpen") : nullptr)) {
        CallerScope scope(CallerKind::AddinEvent);
        open();
    }
}

void ExcelHost::CloseAddin() {
    using Entry = int(XLL_CALL*)();
    if (auto close = reinterpret_cast<Entry>(addin_ ? addin_->Symbol("xlAutoClose") : nullptr)) {
        CallerScope scope(CallerKind::AddinEvent);
        close();
    }
}

void ExcelHost::UnloadAddin() {
    if (!addin_) return;
    CloseAddin();
    // The calculation is over: the calculation threads end first, so that values the add-in left in their
    // thread-local storage are destroyed while its code is still there.
    pool_.reset();
    // The hooks are cleared before the unload so that no later AutoFree call jumps into code that
    // is no longer mapped.
    autoFree12_ = nullptr;
    autoFree_ = nullptr;
    // The module object itself is kept, so Addin() still returns it after the unload.
    addin_->Unload();
}

// Outside a SheetScope, for example on the main thread, this falls back to the first sheet.
Sheet& ExcelHost::GetSheet() { return t_sheet != nullptr ? *t_sheet : *sheets_.front(); }

Sheet* ExcelHost::FindSheet(std::string_view name, bool create) {
    const std::string_view wanted = ShortName(name);
    // An empty name, or a book prefix alone such as "[Book1]", yields null and never creates a
    // sheet.
    if (wanted.empty()) return nullptr;
    for (const auto& sheet : sheets_) {
        if (SameText(ShortName(sheet->Name()), wanted)) return sheet.get();
    }
    if (!create) return nullptr;
    // Sheets are added on the main thread before any calculation starts.
    sheets_.push_back(std::make_unique<Sheet>(Sheet::kSheetId + sheets_.size(), "[Book1]" + std::string(wanted)));
    return sheets_.back().get();
}

Sheet* ExcelHost::SheetById(std::uintptr_t id) {
    for (const auto& sheet : sheets_) {
        if (sheet->Id() == id) return sheet.get();
    }
    return nullptr;
}

void ExcelHost::RecordDeletedName(std::string name) {
    // breachMutex_ guards deletedNames_ as well as breaches_.
    std::lock_guard lock(breachMutex_);
    deletedNames_.push_back(std::move(name));
}

std::vector<std::string> ExcelHost::DeletedNames() const {
    std::lock_guard lock(breachMutex_);
    // Returns a copy, so the caller can read it while other threads keep appending.
    return deletedNames_;
}

void ExcelHost::AutoFree12(xl::XLOPER12* oper) const {
    // A null record is ignored, as is a missing add-in hook.
    if (autoFree12_ && oper) autoFree12_(oper);
}

void ExcelHost::AutoFree(xl::XLOPER* oper) const {
    if (autoFree_ && oper) autoFree_(oper);
}

void ExcelHost::ReportBreach(std::string message) {
    std::lock_guard lock(breachMutex_);
    breaches_.push_back(std::move(message));
}

std::vector<std::string> ExcelHost::Breaches() const {
    std::lock_guard lock(breachMutex_);
    return breaches_;
}

}  // namespace xlhost
