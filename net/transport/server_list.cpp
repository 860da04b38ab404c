/*
 * Holds the process-wide list of server entries behind one recursive lock, loads it from the
 * settings store and writes changes back. It also picks the connection for a worksheet call.
 * Entries are owned as unique_ptrs. Remove and ClearForTest move them to retired_ instead of
 * freeing them, so ServersDef pointers handed out earlier stay readable for the life of the
 * process. Public members take lock_ and then call *Locked helpers that assume it is held.
 */
#include "net/transport/server_list.h"

#include "base/ascii.h"
#include "base/no_destructor.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <system_error>

#include "net/transport/host_spec.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_catalogue.h"
#include "net/transport/transport_settings.h"
#include "net/transport/transport_trace.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace net {
namespace {

using base::EqualNoCase;

using platform::Hive;

std::string ServerValueName(long n) { return "Server." + std::to_string(n); }

// An empty stored value counts as absent, both for the scan's misses and for the defaults.
bool ReadNonEmpty(Hive hive, const std::string& name, std::string& out) {
    return platform::RegistryReadString(hive, kSettingsKey, name, out, 511) && !out.empty();
}

}  // namespace

ServerList& ServerList::Instance() {
    static base::NoDestructor<ServerList> list;  // never destroyed: worker threads may use it while the process exits
    return *list;
}

void ServerList::SetHooks(ServerHooks hooks) {
    base::RecursiveMutexLock g(lock_);
    hooks_ = std::move(hooks);
}

ServerHooks ServerList::Hooks() {
    base::RecursiveMutexLock g(lock_);
    return hooks_;
}

void ServerList::SetDataFolder(std::filesystem::path folder) {
    base::RecursiveMutexLock g(lock_);
    dataFolder_ = std::move(folder);
    // Setting a fixed folder drops any provider, since DataFolderLocked prefers the provider
    // whenever one is set.
    dataFolderProvider_ = nullptr;
}

void ServerList::SetDataFolderProvider(std::function<std::filesystem::path()> provider) {
    base::RecursiveMutexLock g(lock_);
    dataFolderProvider_ = std::move(provider);
}

std::filesystem::path ServerList::DataFolder() {
    base::RecursiveMutexLock g(lock_);
    return DataFolderLocked();
}

std::filesystem::path ServerList::DataFolderLocked() {
    return dataFolderProvider_ ? dataFolderProvider_() : dataFolder_;
}

// A linear scan with a case-insensitive compare, so "MyServer" finds the entry added as
// "myserver".
ServersDef* ServerList::FindLocked(std::string_view address) {
    for (auto& e : entries_) {
        if (EqualNoCase(e->address, address)) return e.get();
    }
    return nullptr;
}

ServersDef* ServerList::FindOrAddLocked(std::string_view address, std::string_view registryName) {
    // An existing entry keeps its own registryName; the name passed in is used only for a new
    // entry.
    if (ServersDef* found = FindLocked(address)) return found;
    auto def = std::make_unique<ServersDef>();
    def->SetAddress(address);
    def->registryName.assign(registryName);
    entries_.push_back(std::move(def));
    return entries_.back().get();
}

ServersDef* ServerList::Find(std::string_view address) {
    base::RecursiveMutexLock g(lock_);
    return FindLocked(address);
}

ServersDef* ServerList::FindOrAdd(std::string_view address, std::string_view registryName) {
    base::RecursiveMutexLock g(lock_);
    return FindOrAddLocked(address, registryName);
}

ServersDef* ServerList::At(std::size_t index) {
    base::RecursiveMutexLock g(lock_);
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

std::size_t ServerList::Count() {
    base::RecursiveMutexLock g(lock_);
    return entries_.size();
}

ServersDef* ServerList::Default() {
    base::RecursiveMutexLock g(lock_);
    return default_;
}

void ServerList::SetDefaultLocked(ServersDef& def) {
    // Clearing every flag first leaves exactly one entry marked isDefault; the address is also
    // written as the user's "Server" value.
    for (auto& e : entries_) e->isDefault = false;
    def.isDefault = true;
    default_ = &def;
    platform::RegistryWriteString(Hive::CurrentUser, kSettingsKeyForWriting, "Server", def.address);
}

void ServerList::SetDefault(ServersDef& def) {
    base::RecursiveMutexLock g(lock_);
    SetDefaultLocked(def);
}

void ServerList::Load(std::uint32_t funcFlags) {
    LoadDefinitions();
    // Bit value 4 of funcFlags adds the local-machine entry after the stored ones.
    if ((funcFlags & 4) != 0) AddLocalMachineEntry();
}

void ServerList::AddLocalMachineEntry() {
    base::RecursiveMutexLock g(lock_);
    FindOrAddLocked("This PC", {})->isLocalMachine = true;
}

void ServerList::LoadDefinitions() {
    base::RecursiveMutexLock g(lock_);
    LoadTransportSettings();
    std::string value;
    // Setting the machine-wide default also writes its address into the user's "Server" value, so
    // the read at the end of the load finds that same address; machine "corp" and user "mine" end
    // with "corp".
    if (ReadNonEmpty(Hive::LocalMachine, "Server", value)) SetDefaultLocked(*FindOrAddLocked(value, {}));

    int misses = 0;
    // misses counts consecutive absent numbers and resets on each hit. Example: with Server.1, 3,
    // 14 and 26 stored, numbers 4 to 13 give ten misses and 14 resets the count. Numbers 15 to 25
    // then give eleven misses, and the scan stops before 26.
    for (long n = 1; n <= kMaxServerNumber && misses < kServerScanMisses; ++n) {
        std::string name = ServerValueName(n);
        if (!ReadNonEmpty(Hive::CurrentUser, name, value)) {
            ++misses;
            continue;
        }
        misses = 0;
        ServersDef* def = FindOrAddLocked(value, name);
        // An entry created earlier, for instance as the default, has no name yet and takes the
        // number it was found under.
        if (def->registryName.empty()) def->registryName = name;
        std::string text;
        if (platform::RegistryReadString(Hive::CurrentUser, kSettingsKey, name + ".d", text)) def->description = text;
        if (platform::RegistryReadString(Hive::CurrentUser, kSettingsKey, name + ".u", text)) {
            // Only the user name changes here; the address and password are passed back as they
            // are.
            def->SetLogin(def->address, text, def->password);
        }
        if (platform::RegistryReadString(Hive::CurrentUser, kSettingsKey, name + ".p", text, 2047)) {
            std::string plain;
            bool wasPlain = false;
            // A value that cannot be unprotected leaves the password as it was.
            if (platform::UnprotectSecret(text, plain, wasPlain)) {
                def->SetLogin(def->address, def->userName, plain);
                // A password saved before protection existed is saved again, protected.
                if (wasPlain) {
                    std::string stored = platform::ProtectSecret(def->password);
                    // An empty result means protection failed, and the stored value is then not
                    // rewritten.
                    if (!stored.empty()) {
                        platform::RegistryWriteString(Hive::CurrentUser, kSettingsKeyForWriting, name + ".p", stored);
                    }
                }
            }
        }
    }

    if (ReadNonEmpty(Hive::CurrentUser, "Server", value)) SetDefaultLocked(*FindOrAddLocked(value, {}));
}

std::string ServerList::FirstFreeRegistryName() {
    // Reads the store, not the in-memory list, so a number whose value is present counts as used
    // even if no loaded entry holds it.
    for (long n = 1; n <= kMaxServerNumber; ++n) {
        std::string name = ServerValueName(n);
        std::string value;
        if (!platform::RegistryReadString(Hive::CurrentUser, kSettingsKey, name, value, 511) || value.empty()) {
            return name;
        }
    }
    return {};
}

void ServerList::Update(ServersDef& def, std::string_view address, std::string_view userName,
                        std::string_view password) {
    base::RecursiveMutexLock g(lock_);
    bool changed = def.address != address;
    def.SetLogin(address, userName, password);
    if (hooks_.discardPinboardDefinitions) hooks_.discardPinboardDefinitions(def);
    bool named = false;
    if (def.registryName.empty()) {
        def.registryName = FirstFreeRegistryName();
        named = !def.registryName.empty();
    }
    // The address is written only when it changed or a number was just given, and never when all
    // numbers are taken.
    if ((changed || named) && !def.registryName.empty()) {
        platform::RegistryWriteString(Hive::CurrentUser, kSettingsKeyForWriting, def.registryName, def.address);
    }
}

void ServerList::SaveDetails(ServersDef& def) {
    base::RecursiveMutexLock g(lock_);
    if (def.registryName.empty()) return;
    platform::RegistryWriteString(Hive::CurrentUser, kSettingsKeyForWriting, def.registryName + ".d", def.description);
    platform::RegistryWriteString(Hive::CurrentUser, kSettingsKeyForWriting, def.registryName + ".u", def.userName);
    // Never stored in clear: when the secret cannot be protected an empty value is written instead.
    platform::RegistryWriteString(Hive::CurrentUser, kSettingsKeyForWriting, def.registryName + ".p",
                                  platform::ProtectSecret(def.password));
}

void ServerList::Remove(ServersDef* def) {
    base::RecursiveMutexLock g(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // Matches by pointer; a pointer not in the list leaves everything as it is.
        if (it->get() != def) continue;
        if (default_ == def) default_ = nullptr;
        if (!def->registryName.empty()) {
            // Only the address value is deleted; the .d, .u and .p values stay in the store.
            platform::RegistryDeleteValue(Hive::CurrentUser, kSettingsKeyForWriting, def->registryName);
        }
        // The catalogue path is built before the entry is moved out; a failed delete is ignored
        // through ec.
        std::filesystem::path folder = DataFolderLocked();
        if (!folder.empty()) {
            std::error_code ec;
            std::filesystem::remove(CatalogueFilePath(folder, *def), ec);
        }
        // Kept, not destroyed: background work started earlier may still hold it. Its connection stays in the
        // shared host list.
        retired_.push_back(std::move(*it));
        // it now holds a moved-from pointer; it is erased and the loop is left at once, since
        // erase invalidates it.
        entries_.erase(it);
        return;
    }
}

void ServerList::Reset(ServersDef& def) {
    base::RecursiveMutexLock g(lock_);
    if (hooks_.deletePinboardFile) hooks_.deletePinboardFile(def);
    if (hooks_.discardPinboardDefinitions) hooks_.discardPinboardDefinitions(def);
}

ServersDef* ServerList::FindByConnection(const KexoLibHost& host) {
    base::RecursiveMutexLock g(lock_);
    for (auto& e : entries_) {
        // The first entry with equal port and host wins; each entry passed over adds a trace line.
        if (e->port == host.port() && e->host == host.host_name()) return e.get();
        char text[400];
        std::snprintf(text, sizeof text, "Server Check: Want=%.132s %ld  Check=%.132s %ld", host.host_name().c_str(),
                      static_cast<long>(host.port()), e->host.c_str(), static_cast<long>(e->port));
        TransportTrace(text);
    }
    return nullptr;
}

KexoLibHost* ServerList::OverrideHost(std::string_view serverOverride, std::string_view group) {
    std::optional<HostSpec> spec = ParseServerOverride(serverOverride, group);
    if (!spec) {
        TransportTrace("Server override refused: it must name one server as host or host:port\n");
        return nullptr;
    }
    // An accepted override is found or created with SpecSource::Worksheet as its source.
    return KexoLibHost::FindOrCreate(std::move(*spec), "", SpecSource::Worksheet);
}

KexoLibHost* ServerList::ChooseHost(std::string_view serverOverride, std::uint32_t runOptions, std::uint32_t group,
                                    ChooseResult& result) {
    result = ChooseResult::Ok;
    // Bit value 8 of runOptions makes the override ignored; the text "grid", in any case, selects
    // the grid host.
    if ((runOptions & 8) == 0 && !serverOverride.empty()) {
        if (EqualNoCase(serverOverride, "grid")) return KexoLibHost::GridHost();
        KexoLibHost* host = OverrideHost(serverOverride, std::to_string(group));
        if (host == nullptr) result = ChooseResult::OverrideRefused;
        return host;
    }
    HostSpec spec;
    {
        base::RecursiveMutexLock g(lock_);
        if (default_ == nullptr) {
            result = ChooseResult::NoServer;
            return nullptr;
        }
        // Only the default's host (cut to kHostNameMax) and port are copied under the lock; the
        // connection is found or made after the lock is released.
        spec.entries.push_back(HostEntry{default_->host.substr(0, kHostNameMax), default_->port, false});
    }
    // The group string ties the connection to the calling thread, so groups 11 and 12 get
    // different hosts for one default.
    spec.group = std::to_string(group);
    return KexoLibHost::FindOrCreate(std::move(spec), "");
}

void ServerList::ClearForTest() {
    base::RecursiveMutexLock g(lock_);
    for (auto& e : entries_) retired_.push_back(std::move(e));
    entries_.clear();
    default_ = nullptr;
}

}  // namespace net
