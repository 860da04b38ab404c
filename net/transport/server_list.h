// The list of configured servers, kept in memory for the life of the add-in and stored under the
// current user's settings key:
//   "Server"          the default server's address
//   "Server.%ld"      one server's address (N = 1 .. 4999)
//   "Server.%ld.d"    its description
//   "Server.%ld.u"    its user name
//   "Server.%ld.p"    its password, protected for the current user
// The machine-wide key may hold a "Server" value too; it prevails as the default at every start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "net/transport/servers_def.h"

namespace net {

class KexoLibHost;

inline constexpr const char* kSettingsKey = "SOFTWARE\\Brantwell\\VeltranaExcel";
inline constexpr const char* kSettingsKeyForWriting = "Software\\Brantwell\\VeltranaExcel";
inline constexpr long kMaxServerNumber = 4999;
inline constexpr int kServerScanMisses = 11;

// Things other parts keep per server and must drop when the entry changes.
struct ServerHooks {
    std::function<void(ServersDef&)> discardPinboardDefinitions;  // on update and reset
    std::function<void(ServersDef&)> deletePinboardFile;          // on reset (the ".pindati" file)
    std::function<void(ServersDef&)> emptyPinboardCatalogue;      // on a catalogue refresh
    std::function<void(ServersDef&)> destroyMapDefinitions;       // on a catalogue refresh
};

// Why a server could not be chosen for a call.
enum class ChooseResult { Ok, NoServer, OverrideRefused };

class ServerList {
public:
    static ServerList& Instance();

    // Loads the list: the machine-wide default, the numbered entries (the scan stops after 11
    // consecutive misses and never passes 4999) and the user's default. Also reads the transport
    // settings (transport_settings.h).
    void LoadDefinitions();
    // Adds the developer's "This PC" entry (the local machine).
    void AddLocalMachineEntry();
    // Both of the above, the second when funcFlags has bit 4.
    void Load(std::uint32_t funcFlags);

    ServersDef* Find(std::string_view address);
    ServersDef* FindOrAdd(std::string_view address, std::string_view registryName = {});
    ServersDef* At(std::size_t index);
    std::size_t Count();
    ServersDef* Default();

    void SetDefault(ServersDef& def);
    // Sets address, user name and password; gives the entry a registry name when it has none; writes
    // its address when it changed or a name was just given.
    void Update(ServersDef& def, std::string_view address, std::string_view userName, std::string_view password);
    // Writes description, user name and (protected) password; only for an entry that has a registry name.
    void SaveDetails(ServersDef& def);
    // Takes the entry out of the list, deletes its address value and its server catalogue file. The entry
    // itself is kept until the process ends, as background work started before (a table fetch, a catalogue
    // request) may still be using it.
    void Remove(ServersDef* def);
    // Deletes the entry's pinboard file and definitions.
    void Reset(ServersDef& def);

    // The entry whose port and host name equal the connection's.
    ServersDef* FindByConnection(const KexoLibHost& host);

    // The host for a native request from a worksheet function: the default server, or the override
    // text unless RunOptions bit 8 ("Ignore Server Overrides") is set. group is the calling thread's id.
    KexoLibHost* ChooseHost(std::string_view serverOverride, std::uint32_t runOptions, std::uint32_t group,
                            ChooseResult& result);
    // The shared host of a worksheet's server override in the connection group: the override must name one
    // server, "host" (port 80) or "host:port"; anything more (a fallback host, a group, a channel) is refused
    // with a trace line and null, so a cell can never reach into another server's connection.
    static KexoLibHost* OverrideHost(std::string_view serverOverride, std::string_view group);

    void SetHooks(ServerHooks hooks);
    ServerHooks Hooks();
    void SetDataFolder(std::filesystem::path folder);
    // Asks the provider for the folder on each use instead (the add-in finds its folder after loading).
    void SetDataFolderProvider(std::function<std::filesystem::path()> provider);
    std::filesystem::path DataFolder();

    // "Server.%ld" for the first N in 1..4999 whose value is absent or empty; "" when all are taken.
    static std::string FirstFreeRegistryName();

    // Forgets every entry without touching the settings store. The entries are kept, as by Remove.
    void ClearForTest();

private:
    ServersDef* FindLocked(std::string_view address) REQUIRES(lock_);
    ServersDef* FindOrAddLocked(std::string_view address, std::string_view registryName) REQUIRES(lock_);
    void SetDefaultLocked(ServersDef& def) REQUIRES(lock_);
    std::filesystem::path DataFolderLocked() REQUIRES(lock_);

    // Recursive: the hooks run with it held and may come back into the list.
    base::RecursiveMutex lock_;
    std::vector<std::unique_ptr<ServersDef>> entries_ GUARDED_BY(lock_);
    std::vector<std::unique_ptr<ServersDef>> retired_ GUARDED_BY(lock_);  // removed, never destroyed
    ServersDef* default_ GUARDED_BY(lock_) = nullptr;
    ServerHooks hooks_ GUARDED_BY(lock_);
    std::filesystem::path dataFolder_ GUARDED_BY(lock_);
    std::function<std::filesystem::path()> dataFolderProvider_ GUARDED_BY(lock_);
};

}  // namespace net
