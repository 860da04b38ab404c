/*
 * Builds and starts the process-wide application object. The constructor only fills the build
 * stamp. InitInstance, run once through EnsureStarted, starts sockets, finds the data folder,
 * records the build date and module path, and reads the chip local path. Every read and write of
 * the data folder string goes through its own mutex.
 */
#include "addin/brantwell_veltrana_app.h"

#include <utility>

#include "addin/startup.h"
#include "base/no_destructor.h"
#include "platform/file_system.h"
#include "platform/module_path.h"
#include "platform/registry.h"
#include "platform/sockets.h"

namespace addin {

CBrantwellVeltranaApp::CBrantwellVeltranaApp() : buildStamp("VeltranaExecl " __DATE__ " " __TIME__) {}

// Objects that are destroyed, such as those tests build, release the trace file here. TheApp's
// object never reaches this.
CBrantwellVeltranaApp::~CBrantwellVeltranaApp() { TraceClose(); }

int CBrantwellVeltranaApp::InitInstance() {
    platform::StartSockets();  // held for the life of the process; a failure shows later as failed connections
    SetDataFolder(FindDataFolder());
    buildDate = __DATE__ " " __TIME__;
    modulePath = platform::ThisAddinPath();
    std::string localPath;
    if (platform::RegistryReadString(platform::Hive::CurrentUser, kChipSettingsKey, "LocalPath", localPath))
        chipLocalPath = localPath;
    return 1;
}

std::string CBrantwellVeltranaApp::DataFolder() const {
    std::lock_guard<std::mutex> guard(dataFolderLock_);
    return dataFolder_;
}

std::string CBrantwellVeltranaApp::DataFilePath(std::string_view fileName) const {
    // The folder is copied under its lock first, so a concurrent SetDataFolder cannot change it
    // while the path is joined.
    return platform::JoinPath(DataFolder(), fileName);
}

void CBrantwellVeltranaApp::SetDataFolder(std::string folder) {
    std::lock_guard<std::mutex> guard(dataFolderLock_);
    dataFolder_ = std::move(folder);
}

CBrantwellVeltranaApp& TheApp() {
    // NoDestructor never runs the destructor, so calls made during process shutdown still find a
    // live object.
    static base::NoDestructor<CBrantwellVeltranaApp> app;
    return *app;
}

void CBrantwellVeltranaApp::EnsureStarted() {
    static std::once_flag started;
    // The flag is static rather than per object, so subsystems are installed before InitInstance
    // exactly once per process, even across threads. EnsureStarted on a second app object does
    // nothing.
    std::call_once(started, [this] {
        InstallSubsystems();
        InitInstance();
    });
}

void EnsureAddinStarted() {
    InstallApplication();
    TheApp().EnsureStarted();
}

}  // namespace addin
