/*
 * Keeps each server's pinboard catalogue in memory, fills it from a per-server file and from
 * "DMET" answers, and answers count, lookup and index queries from it. Catalogues are found by
 * host and port and are never removed. Each has a short lock that readers hold just long enough to
 * copy a description. Loads and fetches of all catalogues go one at a time under a process-wide
 * recursive lock. CataloguePinboardCount is the main path: it returns at once when the held
 * descriptions may be used; otherwise it loads the file, and when the catalogue is still stale and
 * the back-off has passed it fetches. FetchCatalogue writes the answer to the file before loading
 * it. The background refresh runs the fetch and the browser-emulation step on a worker thread,
 * with a flag and a condition variable that let callers wait for it.
 */
#include "pinboard/pinboard_catalogue.h"

#include "base/ascii.h"
#include "pinboard/browser_emulation_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/app_services.h"
#include "base/executor.h"
#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "base/trace.h"
#include "net/field_conversion.h"
#include "net/kexo_client.h"
#include "net/kexo_field.h"
#include "net/transport/client_execute.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "net/transport/transport_settings.h"
#include "pinboard/pinboard_catalogue.h"
#include "platform/file_system.h"

namespace pinboard {

namespace {

using base::EqualNoCase;

using Clock = std::chrono::system_clock;

struct Catalogue {
    base::Mutex lock;  // guards the fields below for readers; loads also hold the process-wide lock
    std::vector<PinboardDescription> descriptions GUARDED_BY(lock);
    bool expiryValid GUARDED_BY(lock) = true;
    // Starts already expired, so the first count loads the file and, when that gives nothing, asks the
    // server (even within the half second that otherwise counts as "not after").
    Clock::time_point expiry GUARDED_BY(lock) = Clock::now() - std::chrono::seconds(1);
    // After a fetch that gave no catalogue, counts do not ask the server again before this moment, so a
    // server without a catalogue (or one that does not answer) cannot hold every pinboard call.
    Clock::time_point retryAfter GUARDED_BY(lock){};
    // Set by RefreshCatalogueInBackground before the worker starts, and cleared by the worker or
    // when the start fails, so at most one refresh per catalogue runs at a time.
    bool refreshing GUARDED_BY(lock) = false;
    base::CondVar refreshDone;  // signalled when refreshing goes back to false
};

// Each Catalogue sits behind a unique_ptr and no entry is ever erased, so the references
// CatalogueOf hands out and the pointer the refresh thread keeps stay valid while the map grows.
struct Catalogues {
    base::Mutex lock;
    std::unordered_map<std::string, std::unique_ptr<Catalogue>> byServer GUARDED_BY(lock);
    // The process-wide catalogue lock: loads and fetches of every catalogue, one at a time. Recursive, as a
    // count that holds it fetches.
    base::RecursiveMutex loadLock ACQUIRED_BEFORE(lock);
    // When not empty, it replaces the application's data folder for every catalogue file.
    std::string folderForTest GUARDED_BY(lock);
    // Created on first use by BrowserStore, unless SetBrowserEmulationStore installed another.
    std::shared_ptr<BrowserEmulationStore> browserStore GUARDED_BY(lock);
};

Catalogues& All() {
    static base::NoDestructor<Catalogues> all;
    return *all;
}

// Keeps letters, digits, "-", "_" and "."; each other character becomes "_". For example "db/1:x"
// gives "db_1_x". A result that is empty or all dots gets a leading "_", so ".." becomes "_.." and
// the name can never be "." or "..".
std::string SafeFileText(std::string_view host) {
    std::string out;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        out.push_back(ok ? c : '_');
    }
    if (out.empty() || out.find_first_not_of('.') == std::string::npos) out.insert(out.begin(), '_');
    return out;
}

// Catalogues are kept per host and port (the file's own key), for the life of the process.
Catalogue& CatalogueOf(const net::ServersDef& server) {
    const net::ServerLogin login = server.Login();  // read on the refresh thread while a dialog may edit it
    Catalogues& all = All();
    base::MutexLock g(all.lock);
    // The key is "host:port". operator[] adds an empty slot on first use, and the next line fills
    // it.
    auto& slot = all.byServer[login.host + ":" + std::to_string(login.port)];
    if (!slot) slot = std::make_unique<Catalogue>();
    return *slot;
}

std::string CatalogueFolder() {
    {
        Catalogues& all = All();
        base::MutexLock g(all.lock);
        if (!all.folderForTest.empty()) return all.folderForTest;
    }
    return base::App().DataFolder();
}

// Fresh until half a second past the expiry: with expiry T, a call at T+0.4 s is fresh and one at
// T+0.6 s is not. A catalogue whose expiry is not valid is never fresh.
bool IsFresh(const Catalogue& c, Clock::time_point now) REQUIRES(c.lock) {
    return c.expiryValid && now <= c.expiry + std::chrono::milliseconds(500);
}

// String fields give their raw text. Fields of other types give the text of their converted value.
std::string FieldText(const net::KexoField& f, const base::FieldValue& v) {
    if (f.type == 's') return std::string(f.text());
    return v.Text();
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // Fails when the size cannot be read or exceeds kMaxCatalogueFileBytes, so an oversized file
    // is never read into memory.
    if (ec || size > kMaxCatalogueFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Keeps only the bytes actually read, so a file that shrank after its size was taken yields a
    // shorter buffer and still returns true.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Truncates any older file; succeeds only if the stream is still good after the flush.
    return static_cast<bool>(out.flush());
}

// Applies one record's fields to the descriptions.
void ApplyRecord(std::vector<PinboardDescription>& descriptions, net::ByteRange record, bool& keepExpiry) {
    // Local to one record, so fields before the record's first field 3 are dropped, except field
    // 32. Adding a description can move the vector's elements, but current is set again right
    // after each add, so it never points at a moved element.
    PinboardDescription* current = nullptr;
    net::FieldWalker walker(net::RecordFields(record));
    net::KexoField f;
    base::FieldValue v;
    while (walker.Next(f, &v)) {
        const std::uint32_t id = f.id;
        if (id == 3) {
            const std::string name = FieldText(f, v);
            current = nullptr;
            for (auto& d : descriptions) {
                if (EqualNoCase(d.name, name)) {
                    current = &d;
                    break;
                }
            }
            if (current == nullptr) {
                descriptions.emplace_back();
                current = &descriptions.back();
                current->name = name;
            }
        } else if (id == 32) {
            // keepExpiry is shared by reference across all records of a read, and nothing here
            // clears it.
            keepExpiry = true;
        } else if (current == nullptr) {
            continue;
        } else if (id == 4) {
            current->description = FieldText(f, v);
        } else if (id >= 11 && id <= 16) {
            // Fields 11 to 16 map to parameters 0 to 5; for example field 13 goes to
            // parameterNames[2].
            current->parameterNames[id - 11] = FieldText(f, v);
        } else if (id == 20) {
            const std::string kinds = FieldText(f, v);
            // A kinds text longer than six characters is ignored, and any earlier value is kept.
            if (kinds.size() <= 6) current->kinds = kinds;
        } else if (id >= 21 && id <= 26) {
            // Fields 21 to 26 map to domains 0 to 5; for example field 26 goes to domains[5].
            current->domains[id - 21] = net::FieldToInt32(f);
        } else if (id == 40) {
            current->helpAddress = FieldText(f, v);
        } else if (id == 41) {
            current->status = net::FieldToInt32(f);
        }
    }
}

// Applies the records held in bytes, one after another, to the catalogue.
void LoadBytes(Catalogue& c, const std::vector<std::uint8_t>& bytes) {
    // Records are merged into the descriptions already held rather than replacing them. A read
    // that renews the expiry sets it to now plus kCatalogueFreshHours, converted from hours to
    // clock ticks.
    base::MutexLock g(c.lock);
    if (ReadCatalogueRecords(c.descriptions, bytes).renewsExpiry) {
        c.expiryValid = true;
        c.expiry = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double, std::ratio<3600>>(kCatalogueFreshHours));
    }
}

// Without a data folder there is no file: nothing is read or written (never the current folder).
void LoadInto(Catalogue& c, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // An empty path, an unreadable file or one over the size limit leaves the catalogue as it is.
    if (path.empty() || !ReadFile(path, bytes)) return;
    LoadBytes(c, bytes);
}

// The registry-backed store serves unless another was installed.
std::shared_ptr<BrowserEmulationStore> BrowserStore() {
    Catalogues& all = All();
    base::MutexLock g(all.lock);
    if (!all.browserStore) all.browserStore = MakePlatformBrowserEmulationStore();
    return all.browserStore;
}

}  // namespace

// Reads a header at each offset, takes the record length from bytes 4 to 7, and moves on by that
// length; for records of 40 and 60 bytes the offsets are 0, 40 and then 100. A length below a
// header's size would let the offset stop advancing, so it ends the read like a length past the
// end.
CatalogueRead ReadCatalogueRecords(std::vector<PinboardDescription>& descriptions, std::span<const std::uint8_t> bytes) {
    CatalogueRead read;
    bool keepExpiry = false;
    std::size_t offset = 0;
    while (bytes.size() - offset >= net::kRecordHeaderSize) {
        const std::uint32_t length = net::LoadU32(bytes.data() + offset + 4);
        if (length < net::kRecordHeaderSize || length > bytes.size() - offset) break;  // damaged: stop here
        ApplyRecord(descriptions, bytes.subspan(offset, length), keepExpiry);
        ++read.records;
        // Once keepExpiry is set it stays set, so only the first record decides. If that record
        // has field 32, no record marks the read as renewing the expiry, even when every later
        // record lacks field 32.
        if (!keepExpiry) read.renewsExpiry = true;
        offset += length;
    }
    return read;
}

std::optional<std::vector<std::uint8_t>> CatalogueRecordsOfAnswer(std::span<const std::uint8_t> answer) {
    if (net::RecordType(answer) != "ARAY") return std::nullopt;
    std::vector<std::uint8_t> bytes;
    net::FieldWalker walker(net::RecordFields(answer));
    net::KexoField f;
    while (walker.Next(f)) {
        // Only nested-record fields of type '+' that hold a "DMPB" record are copied. An "ARAY"
        // answer with none of them gives an empty buffer, not nullopt.
        if (f.id != net::kNestedRecordId || f.type != '+' || net::RecordType(f.bytes()) != "DMPB") continue;
        bytes.insert(bytes.end(), f.data, f.data + f.length);
    }
    return bytes;
}

// Codes 0 to 4 have names; any other value, negative ones included, is "Other".
const char* PinboardStatusText(std::int32_t status) {
    switch (status) {
        case 0: return "Unknown";
        case 1: return "Active";
        case 2: return "Test";
        case 3: return "Under Development";
        case 4: return "Retired";
        default: return "Other";
    }
}

std::string CatalogueFilePath(const net::ServersDef& server) {
    const std::string folder = CatalogueFolder();
    if (folder.empty()) return {};
    const net::ServerLogin login = server.Login();
    // For example, host "db:1" on port 80 gives "db_1_80.pindati" in the folder.
    return platform::JoinPath(folder, SafeFileText(login.host) + "_" + std::to_string(login.port) + ".pindati");
}

void SetCatalogueFolderForTest(std::string folder) {
    Catalogues& all = All();
    base::MutexLock g(all.lock);
    all.folderForTest = std::move(folder);
}

void LoadCatalogue(net::ServersDef& server) {
    base::RecursiveMutexLock g(All().loadLock);
    LoadInto(CatalogueOf(server), CatalogueFilePath(server));
}

// The process-wide lock is held for the whole network request, so every other load or fetch waits
// for it. With no connection, a failed execute or an empty answer, it returns 0 and leaves the
// file untouched.
int FetchCatalogue(net::ServersDef& server) {
    base::RecursiveMutexLock g(All().loadLock);
    net::KexoLibHost* host = server.GetConnection();
    if (host == nullptr) return 0;
    net::KexoLibClient client;
    client.AttachHost(host);
    // The whole request ends by the request time-out, cut to the deadline of the worksheet call that asks
    // for the catalogue (the call's own request follows within the same deadline).
    client.SetReceiveTimeout(net::WorksheetReceiveTimeoutSeconds());
    client.BeginRecord("DMET");
    client.AddString(17, "%");
    net::KexoLibErrorBlock error;
    if (net::ExecuteClient(client, error) == 0) return 0;
    const net::ByteRange answer = net::FirstRecord(client.Reply());
    if (answer.empty()) return 0;  // nothing came back: keep the file as it is
    const std::string path = CatalogueFilePath(server);
    if (std::optional<std::vector<std::uint8_t>> bytes = CatalogueRecordsOfAnswer(answer)) {
        // The file is written before the bytes are loaded: if the write fails, nothing is loaded
        // and the result is 0. With no data folder the bytes are loaded without being written.
        if (!path.empty() && !WriteFile(path, *bytes)) return 0;
        LoadBytes(CatalogueOf(server), *bytes);
        return 1;
    }
    // An answer of any other type is stored in the file as received, and the result is still 0.
    if (!path.empty()) WriteFile(path, std::vector<std::uint8_t>(answer.begin(), answer.end()));
    return 0;
}

// The fast path takes only the catalogue lock. It returns the held count when descriptions exist
// and either are fresh, have no valid expiry, or the caller forbids asking. An empty catalogue
// always takes the slow path.
std::size_t CataloguePinboardCount(net::ServersDef& server, int flags) {
    Catalogue& c = CatalogueOf(server);
    {
        base::MutexLock g(c.lock);
        if (!c.descriptions.empty() &&
            (IsFresh(c, Clock::now()) || !c.expiryValid || (flags & kCatalogueNeverAsk) != 0)) {
            return c.descriptions.size();
        }
    }
    base::RecursiveMutexLock g(All().loadLock);
    // Without a folder there would be no file path, so the application is asked to create its data
    // folder before the file is loaded.
    if (CatalogueFolder().empty()) base::App().EnsureDataFolder();
    LoadInto(c, CatalogueFilePath(server));
    bool fresh;
    {
        base::MutexLock lg(c.lock);
        fresh = IsFresh(c, Clock::now());
    }
    bool mayAsk;
    {
        base::MutexLock lg(c.lock);
        mayAsk = Clock::now() >= c.retryAfter;
    }
    // FetchCatalogue takes the process-wide lock again on this thread, which works because that
    // lock is recursive. A fetch that yields 0 starts a back-off of kCatalogueRetrySeconds.
    if (!fresh && mayAsk && (flags & kCatalogueNeverAsk) == 0 && FetchCatalogue(server) == 0) {
        {
            base::MutexLock lg(c.lock);
            c.retryAfter = Clock::now() + std::chrono::seconds(kCatalogueRetrySeconds);
        }
        // Once per back-off: the calls that follow within it do not ask, so they write nothing.
        base::TraceWritef("Pinboard catalogue of %s not received: not asked again for %d seconds\n",
                          server.address.c_str(), kCatalogueRetrySeconds);
    }
    base::MutexLock lg(c.lock);
    // The count after the load and any fetch; it can be 0 when neither gave descriptions.
    return c.descriptions.size();
}

std::optional<PinboardDescription> FindCataloguePinboard(net::ServersDef& server, std::string_view name,
                                                         bool useCurrentCount) {
    // Unless useCurrentCount is set, a count may first load the file or fetch.
    if (!useCurrentCount) CataloguePinboardCount(server, kCatalogueMayFetch);
    Catalogue& c = CatalogueOf(server);
    base::MutexLock g(c.lock);
    for (const auto& d : c.descriptions) {
        // A copy is returned, so a later load cannot change the text the caller holds.
        if (EqualNoCase(d.name, name)) return d;
    }
    return std::nullopt;
}

std::optional<PinboardDescription> CatalogueDescription(net::ServersDef& server, std::size_t index) {
    Catalogue& c = CatalogueOf(server);
    base::MutexLock g(c.lock);
    if (index >= c.descriptions.size()) return std::nullopt;
    return c.descriptions[index];
}

// The expiry and the back-off stay as they are. Because the descriptions are now empty, the next
// count skips the fast path and loads the file again.
void ClearCatalogue(net::ServersDef& server) {
    Catalogue& c = CatalogueOf(server);
    base::MutexLock g(c.lock);
    c.descriptions.clear();
}

void DeleteCatalogueFile(const net::ServersDef& server) {
    // Holding the process-wide lock keeps the delete from happening in the middle of a load or
    // fetch of that file. A failed removal is ignored.
    base::RecursiveMutexLock g(All().loadLock);
    const std::string path = CatalogueFilePath(server);
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
}

// The current-user value is read before the local-machine one, and a value already equal to 11001
// ends the call. Otherwise it writes to the local machine when that key opened, falling back to
// the current user, whose key is created if it did not open. When only the user key opened, it
// writes there. When neither opened, it creates and writes the machine key, and on failure the
// user key.
void EnsureBrowserEmulation(BrowserEmulationStore& store) {
    using Hive = BrowserEmulationStore::Hive;
    const std::string process = store.HostProcessName();
    if (process.empty()) return;
    const std::string value = process + ".exe";
    const bool userOpen = store.OpenKey(Hive::CurrentUser);
    const bool machineOpen = store.OpenKey(Hive::LocalMachine);
    std::optional<std::uint32_t> current;
    if (userOpen) current = store.ReadNumber(Hive::CurrentUser, value);
    if (!current && machineOpen) current = store.ReadNumber(Hive::LocalMachine, value);
    if (current && *current == kBrowserEmulationMode) return;
    if (machineOpen) {
        if (!store.WriteNumber(Hive::LocalMachine, value, kBrowserEmulationMode)) {
            if (userOpen || store.CreateKey(Hive::CurrentUser)) {
                store.WriteNumber(Hive::CurrentUser, value, kBrowserEmulationMode);
            }
        }
    } else if (userOpen) {
        store.WriteNumber(Hive::CurrentUser, value, kBrowserEmulationMode);
    } else if (!(store.CreateKey(Hive::LocalMachine) &&
                 store.WriteNumber(Hive::LocalMachine, value, kBrowserEmulationMode))) {
        if (store.CreateKey(Hive::CurrentUser)) store.WriteNumber(Hive::CurrentUser, value, kBrowserEmulationMode);
    }
}

void InstallCatalogueServerHooks() {
    static std::once_flag once;
    // call_once keeps repeated installs from wrapping the hooks twice. Each new hook runs the
    // catalogue step and then any hook that was installed earlier.
    std::call_once(once, [] {
        net::ServerList& list = net::ServerList::Instance();
        net::ServerHooks hooks = list.Hooks();
        auto previousDelete = hooks.deletePinboardFile;
        hooks.deletePinboardFile = [previousDelete](net::ServersDef& def) {
            DeleteCatalogueFile(def);
            if (previousDelete) previousDelete(def);
        };
        auto previousEmpty = hooks.emptyPinboardCatalogue;
        hooks.emptyPinboardCatalogue = [previousEmpty](net::ServersDef& def) {
            ClearCatalogue(def);
            if (previousEmpty) previousEmpty(def);
        };
        list.SetHooks(std::move(hooks));
    });
}

void SetBrowserEmulationStore(std::shared_ptr<BrowserEmulationStore> store) {
    Catalogues& all = All();
    base::MutexLock g(all.lock);
    all.browserStore = std::move(store);
}

void RefreshCatalogueInBackground(net::ServersDef& server) {
    Catalogue& c = CatalogueOf(server);
    {
        base::MutexLock g(c.lock);
        // Unlike IsFresh, this check gives no half-second grace: a refresh may start as soon as
        // the expiry has passed.
        if (c.expiryValid && Clock::now() < c.expiry) return;
        if (c.refreshing) return;
        c.refreshing = true;
    }
    // The thread finds the entry again by its address, so an entry removed meanwhile is not touched.
    std::string address = server.address;
    Catalogue* catalogue = &c;
    // The lambda captures the address text and the catalogue pointer by value. The catalogue
    // itself is never freed, so the worker can clear its flag even after the server entry is gone.
    const bool started = base::Background().Start("pinboard catalogue refresh", [address, catalogue] {
        base::RunTaskGuarded("pinboard catalogue refresh", [&address] {
            if (net::ServersDef* target = net::ServerList::Instance().Find(address)) FetchCatalogue(*target);
            if (auto store = BrowserStore()) EnsureBrowserEmulation(*store);
        });
        // The flag is cleared and waiters are woken only after RunTaskGuarded returns, whatever
        // the fetch did.
        base::MutexLock g(catalogue->lock);
        catalogue->refreshing = false;
        catalogue->refreshDone.NotifyAll();
    }).valid();
    if (!started) {
        base::MutexLock g(c.lock);
        // The worker never started, so the flag is cleared here; otherwise later refreshes of this
        // server would never start.
        c.refreshing = false;
    }
}

bool WaitForCatalogueRefresh(net::ServersDef& server, int timeoutMs) {
    Catalogue& c = CatalogueOf(server);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    base::MutexLock g(c.lock);
    while (c.refreshing) {
        // The loop waits again after each wake-up while the flag is still set. At the deadline it
        // returns whether the refresh finished in the meantime.
        if (!c.refreshDone.WaitUntil(c.lock, deadline)) return !c.refreshing;
    }
    return true;
}

bool CataloguePinboardKinds(net::ServersDef& server, std::string_view name, bool currentCount, std::string* kinds) {
    std::optional<PinboardDescription> d = FindCataloguePinboard(server, name, currentCount);
    // When the pinboard is not listed, kinds is left untouched.
    if (!d) return false;
    if (kinds != nullptr) *kinds = d->kinds;
    return true;
}

}  // namespace pinboard
