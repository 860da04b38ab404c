// The pinboard catalogue of a server: the pinboards it offers ("DMPB" records: name, description,
// status, parameter names and kinds, reference domains, help address), kept in the file
// "<data folder>\<host>_<port>.pindati" so that it survives restarts, fresh for 16 hours after a load,
// fetched with a "DMET" request (field 17 = "%") over the server's main connection when the file gives
// nothing, and refreshed in the background when the Pinboard Wizard opens.
//
// Loads and fetches of all catalogues run one at a time under one process-wide lock. Readers get copies
// of descriptions taken under the catalogue's own short lock, so a load never changes text under them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {
struct ServersDef;
}  // namespace net

namespace pinboard {

struct PinboardDescription {
    std::string name;                               // field 3
    std::string description;                        // field 4
    std::int32_t status = 0;                        // field 41
    std::string kinds;                              // field 20, at most 6 characters; "F" a filter
    std::array<std::string, 6> parameterNames;      // fields 11..16 (empty when absent)
    std::array<std::int32_t, 6> domains{};          // fields 21..26, 0 for none
    std::string helpAddress;                        // field 40

    // The kind of parameter i (0..5), or 0 when not given.
    char Kind(std::size_t i) const { return i < kinds.size() ? kinds[i] : '\0'; }
};

// "Unknown", "Active", "Test", "Under Development", "Retired", or "Other".
const char* PinboardStatusText(std::int32_t status);

inline constexpr int kCatalogueNeverAsk = 4;         // flags: never ask the server
inline constexpr int kCatalogueMayFetch = 2;         // flags used by a lookup
inline constexpr double kCatalogueFreshHours = 16.0;  // two thirds of a day
// After a count's fetch gave no catalogue, counts wait this long before asking the server again (the
// background refresh is not held back).
inline constexpr int kCatalogueRetrySeconds = 300;
inline constexpr std::uintmax_t kMaxCatalogueFileBytes = 64u * 1024u * 1024u;

// The number of descriptions, after loading the file and fetching from the server as needed.
std::size_t CataloguePinboardCount(net::ServersDef& server, int flags);

// The first description with that name (case ignored). With useCurrentCount nothing is loaded.
std::optional<PinboardDescription> FindCataloguePinboard(net::ServersDef& server, std::string_view name,
                                                         bool useCurrentCount);

// The description at index (load order), or nothing past the end.
std::optional<PinboardDescription> CatalogueDescription(net::ServersDef& server, std::size_t index);

// Starts a background refresh (fetch, then the browser-emulation setting) unless the catalogue is fresh
// or a refresh for this server is already running.
void RefreshCatalogueInBackground(net::ServersDef& server);

// Waits (at most timeoutMs) until no background refresh of this server runs. True when none runs.
bool WaitForCatalogueRefresh(net::ServersDef& server, int timeoutMs);

// Drops every description (the expiry stays).
void ClearCatalogue(net::ServersDef& server);

// Deletes the server's catalogue file (a server reset). The descriptions held stay until ClearCatalogue.
void DeleteCatalogueFile(const net::ServersDef& server);

// Lets the server list reach the catalogue: a server reset deletes its file, a catalogue refresh empties
// the descriptions held. Installs once; hooks installed earlier by others keep running.
void InstallCatalogueServerHooks();

// Reading catalogue bytes without files, servers or locks (the catalogue's loads use these).
// ReadCatalogueRecords applies the records held in bytes, one after another, to descriptions: field 3 names a pinboard (an existing description of that name, case ignored, takes the
// fields that follow; else a new one is added); other fields before the first field 3 of a record are
// ignored. It stops at the first record whose length is below a header or runs past the bytes.
// renewsExpiry: the first record read has no field 32 (field 32 keeps the catalogue's expiry as it was).
struct CatalogueRead {
    std::size_t records = 0;
    bool renewsExpiry = false;
};
CatalogueRead ReadCatalogueRecords(std::vector<PinboardDescription>& descriptions, std::span<const std::uint8_t> bytes);

// The bytes of a catalogue file for a "DMET" answer record: the "DMPB" records nested in an "ARAY"
// answer, one after another; nothing for an answer of any other type.
std::optional<std::vector<std::uint8_t>> CatalogueRecordsOfAnswer(std::span<const std::uint8_t> answer);

// Reads the catalogue file into the server's catalogue (also used by the wizard).
void LoadCatalogue(net::ServersDef& server);
// Asks the server with "DMET"; 1 when an "ARAY" answer was stored and loaded, else 0.
int FetchCatalogue(net::ServersDef& server);

// The catalogue file of a server, or "" when there is no data folder. The host name is used only with
// the characters a file name can carry safely (letters, digits, ".", "-", "_"; anything else becomes
// "_"), so a configured address can never name a file outside the data folder.
std::string CatalogueFilePath(const net::ServersDef& server);

// The folder the catalogue files live in: the add-in's data folder unless another is set.
void SetCatalogueFolderForTest(std::string folder);

// Where the browser-emulation setting is read and written: the key kBrowserEmulationKey of either hive,
// value "<host process>.exe", the 32-bit number 11001.
class BrowserEmulationStore {
public:
    enum class Hive { LocalMachine, CurrentUser };
    virtual ~BrowserEmulationStore() = default;
    // The host process's file name without folder and extension; empty when unknown (nothing is done).
    virtual std::string HostProcessName() = 0;
    // Opens the existing key of the hive for reading and writing; false when it does not exist or cannot be opened.
    virtual bool OpenKey(Hive hive) = 0;
    virtual std::optional<std::uint32_t> ReadNumber(Hive hive, const std::string& valueName) = 0;
    virtual bool WriteNumber(Hive hive, const std::string& valueName, std::uint32_t value) = 0;
    // Creates the key of the hive; false on failure.
    virtual bool CreateKey(Hive hive) = 0;
};

inline constexpr const char* kBrowserEmulationKey =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";
inline constexpr std::uint32_t kBrowserEmulationMode = 11001;

// Installs the store the refresh uses; without one it uses the registry-backed store of the platform layer.
void SetBrowserEmulationStore(std::shared_ptr<BrowserEmulationStore> store);

// Makes sure the embedded browser renders in the newest mode (the refresh's second step).
void EnsureBrowserEmulation(BrowserEmulationStore& store);

// Looks the pinboard up in server's catalogue (loading the file or fetching the catalogue when needed;
// currentCount says to use the descriptions held now without loading). True when listed, with its
// parameter kinds (one character per parameter, "F" a filter) in kinds when kinds is not null.
bool CataloguePinboardKinds(net::ServersDef& server, std::string_view name, bool currentCount, std::string* kinds);

}  // namespace pinboard
