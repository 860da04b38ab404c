// CBrantwellVeltranaApp: the add-in's process-wide state: identity texts, settings read from the
// registry, the local data folder, the trace file and the background task queue.
//
// The object is built on first use with nothing but plain member values. Its start-up (InitInstance:
// sockets, data folder, module path, chip "LocalPath") runs on the first entry from Excel, exactly once,
// never from the library's load notification or a static initialiser (the loader lock is held there).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/app_services.h"
#include "base/back_task.h"
#include "base/trace.h"

namespace addin {

using base::kChipSettingsKey;
using base::kFuncFlagDeveloperMode;
using base::kRunOptionIgnoreServerOverride;
using base::kRunOptionLocalDiskCache;
using base::kRunOptionLocalProcessing;
using base::kRunOptionSendUsage;
using base::kSettingsKey;

// The subsystems see it through base::AppServices and base::TraceSink, installed at start-up.
class CBrantwellVeltranaApp final : public base::AppServices, public base::TraceSink {
public:
    CBrantwellVeltranaApp();
    ~CBrantwellVeltranaApp();
    CBrantwellVeltranaApp(const CBrantwellVeltranaApp&) = delete;
    CBrantwellVeltranaApp& operator=(const CBrantwellVeltranaApp&) = delete;

    // Start-up; returns 1.
    int InitInstance();
    // Reads FuncFlags and RunOptions, the server definitions, opens the trace in developer mode and
    // makes sure the data folder exists. Run on Excel's main thread; may run several times.
    void LoadSettings() override;
    // Creates the data folder (and its parent) under the application-data folder when the data folder
    // field is empty, without searching again.
    void EnsureDataFolder() override;

    // The data folder, or empty when there is none.
    std::string DataFolder() const override;
    // data folder + separator + fileName (just fileName when there is no data folder).
    std::string DataFilePath(std::string_view fileName) const;

    bool TraceOpen();
    void TraceClose();
    bool IsTracing() const override { return tracing_.load(std::memory_order_acquire); }
    void TraceWrite(std::string_view text);
    void TraceDump(const void* start, std::size_t length);
    // The trace file's name; "VTSExcelTrace.out" (in the current folder) unless changed.
    void SetTraceFileName(std::string name);

    void AddBackTask(std::unique_ptr<base::BackTask> task) { backTasks_.Add(std::move(task)); }
    base::BackTaskQueue& BackTasks() override { return backTasks_; }

    // base::AppServices
    void EnsureStarted() override;
    std::int32_t RunOptions() const override { return runOptions.load(std::memory_order_relaxed); }
    std::int32_t FuncFlags() const override { return funcFlags.load(std::memory_order_relaxed); }
    void CountRequest() override { requestCount.fetch_add(1, std::memory_order_relaxed); }
    // base::TraceSink
    void Write(std::string_view text) override { TraceWrite(text); }

    // Identity given to every host connection: "VeltranaExecl " + build date + " " + build time.
    std::string buildStamp;
    // "%s %s" of build date and time, shown as "Code Version %s".
    std::string buildDate;
    // Full path of the add-in's own file; empty disables code update.
    std::string modulePath;
    // The current user's chip "LocalPath", read once at start-up.
    std::string chipLocalPath;

    // Read on calculation threads without locks.
    std::atomic<std::int32_t> runOptions{kRunOptionSendUsage};
    std::atomic<std::int32_t> requestCount{0};
    std::atomic<std::int32_t> funcFlags{0};
    std::atomic<std::int32_t> disableCaching{0};
    std::atomic<std::int32_t> disableLocalMachines{0};

private:
    void SetDataFolder(std::string folder);

    mutable std::mutex dataFolderLock_;
    std::string dataFolder_;

    // Guards the file pointer; a write never meets a close.
    std::mutex traceLock_;
    std::FILE* traceFile_ = nullptr;
    std::atomic<bool> tracing_{false};
    std::string traceFileName_ = "VTSExcelTrace.out";

    base::BackTaskQueue backTasks_;
};

// The application object, never destroyed.
CBrantwellVeltranaApp& TheApp();

// Installs the application object as the subsystems' services and trace sink, then runs its start-up
// once; every entry point from Excel calls it first (through the boundary guards).
void EnsureAddinStarted();

// The data folder under the application-data folder named by APPDATA: "<APPDATA>\Brantwell\VTSExcel"
// when that folder exists, else empty.
std::string FindDataFolder();

}  // namespace addin
