#include "chips/chip_catalogue.h"

#include <thread>

#include "base/app_services.h"
#include "base/back_task.h"
#include "base/no_destructor.h"
#include "base/trace.h"
#include "chips/debug_chip.h"
#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/client_execute.h"
#include "net/transport/request_deadline.h"
#include "net/transport/transport_settings.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"

namespace chips {
namespace {

// One background request of the catalogue: the list of chips (kind 0, "DMRL") or one chip's details
// (kind 1, "DMRD" with field 110). Runs on a worker of the application's queue.
class ChipBackTask : public base::BackTask {
public:
    enum Kind { kCatalogueList = 0, kDetails = 1 };

    ChipBackTask(ChipCatalogue& catalogue, Kind kind, net::ServersDef& server, ChipDefinition* definition,
                 ChipNotify notify)
        : catalogue_(catalogue), kind_(kind), server_(server), definition_(definition), notify_(std::move(notify)) {
        request_.BeginRecord(kind == kCatalogueList ? "DMRL" : "DMRD");
        if (kind == kDetails) request_.AddString(110, definition != nullptr ? definition->Name() : std::string());
    }

    void Execute() override {
        net::KexoLibHost* host = server_.GetConnection();
        if (host == nullptr) return;  // dropped unapplied, without notifying
        request_.AttachHost(host);
        // A background request holds the server's main connection while it runs, so it must end: the
        // catalogue list may be large and gets the large-download time; one chip's details get the
        // request time-out.
        const auto budget = kind_ == kCatalogueList ? net::LargeDownloadBudget() : net::RequestBudget();
        request_.SetReceiveTimeout(static_cast<int>(std::chrono::ceil<std::chrono::seconds>(budget).count()));
        net::KexoLibErrorBlock error;
        const bool answered = net::ExecuteClient(request_, error) != 0;
        if (kind_ == kCatalogueList) {
            if (!answered) {
                // A failed exchange leaves the server to be asked again by the next lookup; a waiting
                // lookup sees the request has ended and stops waiting.
                base::TraceWrite("Chip catalogue request failed\n");
                server_.chipCatalogueState.store(ChipCatalogue::kNeverAsked);
                return;
            }
            catalogue_.ApplyCatalogue(server_, request_, notify_);
        } else if (definition_ != nullptr) {
            catalogue_.ApplyDetails(*definition_, request_, notify_);
        }
    }

private:
    ChipCatalogue& catalogue_;
    Kind kind_;
    net::ServersDef& server_;
    ChipDefinition* definition_;
    ChipNotify notify_;
    net::KexoLibClient request_;
};

}  // namespace

ChipCatalogue::ChipCatalogue() = default;
ChipCatalogue::~ChipCatalogue() = default;

ChipCatalogue& Catalogue() {
    static base::NoDestructor<ChipCatalogue> catalogue;  // lives as long as the process: workers may use it late
    return *catalogue;
}

ChipDefinition* ChipCatalogue::FindByName(std::string_view lowered) const {
    base::ReaderMutexLock g(lock_);
    auto it = byName_.find(std::string(lowered));
    return it == byName_.end() ? nullptr : it->second;
}

ChipDefinition* ChipCatalogue::FindChipDef(std::string_view name, bool wait) {
    if (EqualNoCase(name, kBuiltinChipName)) return &BuiltinChipDefinition();
    if (wait && Count() == 0) {
        net::ServersDef* server = net::ServerList::Instance().Default();
        if (server != nullptr) {
            RequestCatalogue(*server);
            // The wait is part of the call: it ends by the call's deadline too, leaving the call's own
            // request to fail fast rather than cost a second time-out.
            auto deadline = std::chrono::steady_clock::now() + maxWait_;
            if (const auto call = net::CurrentCallDeadline()) deadline = std::min(deadline, *call);
            // Waits while the request is under way; an answer without chips (or a failed request) ends
            // the wait at once instead of holding every calculation for the full time.
            while (Count() == 0 && server->chipCatalogueState.load() == kUnderWay &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(kWaitStep);
            }
        }
    }
    if (Count() == 0) return nullptr;
    return FindByName(LowerAscii(name));
}

ChipDefinition* ChipCatalogue::FindChipDefById(int id) const {
    base::ReaderMutexLock g(lock_);
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second.get();
}

ChipDefinition* ChipCatalogue::AddChipDef(std::unique_ptr<ChipDefinition> definition) {
    if (!definition) return nullptr;
    const std::string lowered = LowerAscii(definition->Name());
    base::WriterMutexLock g(lock_);
    ChipDefinition* added = definition.get();
    added->set_id(++lastId_);
    byId_.emplace(added->id(), std::move(definition));
    byName_.emplace(lowered, added);  // an earlier definition of the same name stays the one found
    return added;
}

std::size_t ChipCatalogue::Count() const {
    base::ReaderMutexLock g(lock_);
    return byId_.size();
}

void ChipCatalogue::Queue(std::unique_ptr<base::BackTask> task) {
    if (sink_) {
        sink_(std::move(task));
    } else {
        base::App().BackTasks().Add(std::move(task));
    }
}

int ChipCatalogue::RequestCatalogue(net::ServersDef& server, ChipNotify notify) {
    int state = server.chipCatalogueState.load();
    if (state >= 0) return state;
    if (state == kUnderWay) return 0;
    // Only the caller that moves the state from "never asked" to "under way" queues the request.
    if (!server.chipCatalogueState.compare_exchange_strong(state, kUnderWay)) return state >= 0 ? state : 0;
    Queue(std::make_unique<ChipBackTask>(*this, ChipBackTask::kCatalogueList, server, nullptr, std::move(notify)));
    return 0;
}

void ChipCatalogue::RequestDetails(ChipDefinition& definition, ChipNotify notify) {
    if (definition.detailsLoaded()) return;
    net::ServersDef* server = net::ServerList::Instance().Default();
    if (server == nullptr) return;
    Queue(std::make_unique<ChipBackTask>(*this, ChipBackTask::kDetails, *server, &definition, std::move(notify)));
}

void ChipCatalogue::ApplyCatalogue(net::ServersDef& server, const net::KexoLibClient& answer, const ChipNotify& notify) {
    net::KexoLibClient entry;
    int seen = 0;
    for (; answer.FindNested("DMRD", seen, entry, true); ++seen) {
        std::string name;
        entry.GetText(110, 0, name, true);
        if (name.size() > ChipDefinition::kMaxName) name.resize(ChipDefinition::kMaxName);
        if (FindChipDef(name, false) != nullptr) continue;  // a name already present keeps its first entry
        AddChipDef(std::make_unique<ChipDefinition>(entry.TxBuffer()));
    }
    server.chipCatalogueState.store(seen);
    if (notify) notify(0, 0);
}

void ChipCatalogue::ApplyDetails(ChipDefinition& definition, const net::KexoLibClient& answer, const ChipNotify& notify) {
    net::KexoLibClient details;
    // An answer without a sub-record leaves the definition as it was, so the details can be asked again.
    if (answer.FindNested("", 0, details, true)) definition.SetDetails(details.TxBuffer());
    if (notify) notify(definition.id(), 0);
}

}  // namespace chips
