// What the server dialogs need of the add-in beyond the server list: its version text, the request count behind
// the cache meter, the trace switch, the two check boxes remembered for the add-in's lifetime and RunOptions.
// The add-in installs its application object here when it starts; until then (and in tests that install their
// own) a plain in-memory default answers.
#pragma once

#include <cstdint>
#include <string>

namespace net {

class SetupEnvironment {
public:
    virtual ~SetupEnvironment() = default;

    virtual std::string VersionText() const = 0;
    // Whether a source of add-in updates is configured ("Update Code" is enabled only then).
    virtual bool HasUpdateSource() const = 0;

    // Native pinboard requests since start-up or the last "Clear Cache".
    virtual long RequestCount() const = 0;
    virtual void ResetRequestCount() = 0;

    virtual bool TraceFileOpen() const = 0;
    virtual void SetTraceFile(bool open) = 0;

    virtual bool DisableCaching() const = 0;
    virtual void SetDisableCaching(bool on) = 0;
    virtual bool DisableLocalMachines() const = 0;
    virtual void SetDisableLocalMachines(bool on) = 0;

    virtual std::int32_t RunOptions() const = 0;
    // Keeps the bits in memory and writes "RunOptions" for the current user as decimal text.
    virtual void StoreRunOptions(std::int32_t bits) = 0;
};

// Installs the environment (null: the default again); it must outlive every later dialog.
void InstallSetupEnvironment(SetupEnvironment* environment);
SetupEnvironment& Setup();

}  // namespace net
