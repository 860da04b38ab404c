#include "tools/xlhost/excel_host.h"

#include "tools/xlhost/host_platform.h"

// The version-12 callback the host exports (callback_entry.cpp).
XLL_EXPORT int XLL_CALL MdCallBack12(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result);

namespace xlhost {
namespace {

ExcelHost* g_host = nullptr;
thread_local Caller t_caller;

}  // namespace

CallerScope::CallerScope(CallerKind kind, Area area) : saved_(t_caller) { t_caller = Caller{kind, area}; }
CallerScope::~CallerScope() { t_caller = saved_; }
const Caller& CallerScope::Current() { return t_caller; }

ExcelHost::ExcelHost(Options options)
    : options_(options), mainThread_(std::this_thread::get_id()), pool_(std::make_unique<ThreadPool>(options.threads)) {
    g_host = this;
}

ExcelHost::~ExcelHost() {
    pool_.reset();
    g_host = nullptr;
}

ExcelHost* ExcelHost::Current() { return g_host; }

bool ExcelHost::LoadAddin(const std::string& addinPath, std::string& error) {
    addin_ = AddinModule::Load(addinPath, error);
    if (!addin_) return false;
    addinPath_ = addinPath;
    autoFree12_ = reinterpret_cast<void(XLL_CALL*)(xl::XLOPER12*)>(addin_->Symbol("xlAutoFree12"));
    autoFree_ = reinterpret_cast<void(XLL_CALL*)(xl::XLOPER*)>(addin_->Symbol("xlAutoFree"));
    using SetEntryPoint = void(XLL_CALL*)(void*);
    if (auto set = reinterpret_cast<SetEntryPoint>(addin_->Symbol(kSetExcel12EntryPtName))) {
        set(reinterpret_cast<void*>(&MdCallBack12));
    }
    return true;
}

void ExcelHost::OpenAddin() {
    using Entry = int(XLL_CALL*)();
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

void ExcelHost::AutoFree12(xl::XLOPER12* oper) const {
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
