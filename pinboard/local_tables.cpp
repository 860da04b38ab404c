/*
 * Keeps, per pinboard definition, a list of server entries and the tables fetched for them, and
 * answers calls from those tables without taking a lock. FindServerEntry creates entries under one
 * mutex and publishes each at the list head with a release store. Fetch workers call
 * PublishFetchedTable, which fills a table under a second mutex, sets its filled bit only
 * afterwards, and chains further "CAC2"/"CAC3" tables behind the first. TryLocalAnswer reads the
 * mode, tables and links with acquire loads, answers from a filled table, and otherwise may queue
 * a fetch.
 */
#include "pinboard/local_tables.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "base/no_destructor.h"
#include "net/field_conversion.h"
#include "net/kexo_client.h"
#include "net/kexo_field.h"
#include "net/transport/servers_def.h"
#include "pinboard/local_tables.h"
#include "pinboard/table_fetch_queue.h"
#include "xl/result_value.h"

namespace pinboard {

namespace {

// Serialises the creation of server entries (lists only grow at their heads).
std::mutex& EntryCreationLock() {
    static base::NoDestructor<std::mutex> lock;
    return *lock;
}

// Serialises the publishers of tables (the fetch workers), so that chains are extended one table at a time.
std::mutex& PublishLock() {
    static base::NoDestructor<std::mutex> lock;
    return *lock;
}

// The entries, owned for the life of the process.
std::deque<std::unique_ptr<PinboardServerEntry>>& EntryOwner() {
    // Entries are appended and never erased, so the raw pointers in the lists, and those returned
    // by FindServerEntry, stay valid.
    static base::NoDestructor<std::deque<std::unique_ptr<PinboardServerEntry>>> owner;
    return *owner;
}

// The acquire load pairs with the release store in FindServerEntry, so any entry reached here is
// complete; next never changes afterwards, so the walk needs no lock.
PinboardServerEntry* FindByKey(KexoLibPinboardDefinition& definition, const std::string& key) {
    for (PinboardServerEntry* e = definition.serverEntries.load(std::memory_order_acquire); e != nullptr; e = e->next) {
        if (e->serverKey == key) return e;
    }
    return nullptr;
}

// A hint of 0 or less gives kDefaultTableSize; otherwise the hint is made odd and capped, so 5000
// gives 5001 and 2000000 gives kMaxTableHint.
std::size_t TableSize(std::int32_t hint) {
    if (hint <= 0) return kDefaultTableSize;
    return std::min<std::size_t>(static_cast<std::size_t>(hint) | 1u, kMaxTableHint);
}

// Calls visit(key, field 3, value of field 3) for every nested record of the answer that carries a key.
template <typename Visit>
void ForEachRow(net::ByteRange record, Visit&& visit) {
    net::FieldWalker walker(net::RecordFields(record));
    net::KexoField field;
    while (walker.Next(field)) {
        if (field.id != net::kNestedRecordId || field.type != '+') continue;
        net::FieldWalker inner(net::RecordFields(field.bytes()));
        net::KexoField f;
        bool haveKey = false, haveValue = false;
        std::int32_t key = 0;
        net::KexoField value;
        while (inner.Next(f)) {
            if (f.id == 21 && !haveKey) {
                key = net::FieldToInt32(f);
                haveKey = true;
            } else if (f.id == 3 && !haveValue) {
                value = f;
                haveValue = true;
            }
        }
        // Only the first field 21 and the first field 3 of a row count. A row without a key is
        // skipped; a row without field 3 is visited with a null value, which the fills store as 0.
        if (haveKey) visit(key, field, haveValue ? &value : nullptr);
    }
}

// P1 of the request read as an integer.
std::int32_t RequestKey(const net::KexoLibClient& request) {
    std::int32_t key = 0;
    request.GetInt(121, key);
    return key;
}

}  // namespace

std::string ServerKey(const net::ServersDef& server) { return server.HostAndPortText(); }

// Looks the key up without a lock first; only a miss with create takes the lock and looks again,
// since another thread may have created the entry meanwhile.
PinboardServerEntry* FindServerEntry(KexoLibPinboardDefinition& definition, const net::ServersDef& server,
                                     bool create) {
    const std::string key = ServerKey(server);
    if (PinboardServerEntry* e = FindByKey(definition, key)) return e;
    if (!create) return nullptr;
    std::lock_guard<std::mutex> g(EntryCreationLock());
    if (PinboardServerEntry* e = FindByKey(definition, key)) return e;
    auto entry = std::make_unique<PinboardServerEntry>();
    entry->serverKey = key;
    entry->definition = &definition;
    // Every writer of the head holds the lock, so the head cannot change before the release store
    // below; readers that see the new head also see its fields.
    entry->next = definition.serverEntries.load(std::memory_order_acquire);
    PinboardServerEntry* raw = entry.get();
    EntryOwner().push_back(std::move(entry));
    definition.serverEntries.store(raw, std::memory_order_release);
    return raw;
}

PinboardServerEntry* FindServerEntry(KexoLibPinboardDefinition& definition, net::ServersDef& server, bool create) {
    // The cast selects the const overload; without it this overload would call itself.
    return FindServerEntry(definition, static_cast<const net::ServersDef&>(server), create);
}

void SetLocalMode(PinboardServerEntry& entry, std::int32_t mode) { entry.mode.store(mode, std::memory_order_release); }

void RecordLocalProcessingMode(KexoLibPinboardDefinition& def, net::ServersDef& server, std::int32_t mode) {
    if (mode == 0) return;
    if (PinboardServerEntry* entry = FindServerEntry(def, server, true)) SetLocalMode(*entry, mode);
}

std::string RequestParameterString(const net::KexoLibClient& request) {
    std::string joined;
    std::string text;
    // P2..P6 are fields 122..126, and the digit keeps each one's position: P2 "GRO" and P4 "x",
    // with P3 empty, give "&20=p2=GRO&p4=x".
    for (int i = 2; i <= 6; ++i) {
        if (!request.GetText(static_cast<std::uint32_t>(120 + i), 0, text, true) || text.empty()) continue;
        if (!joined.empty()) joined += '&';
        joined += 'p';
        joined += static_cast<char>('0' + i);
        joined += '=';
        joined += text;
    }
    return joined.empty() ? joined : "&20=" + joined;
}

bool FillTable(PinboardLocalTable& table, std::vector<std::uint8_t> answer, std::string& type) {
    const net::ByteRange record = net::FirstRecord(net::ByteRange(answer));
    type.assign(net::RecordType(record));
    if (answer.size() <= net::kRecordHeaderSize || (type != "CAC1" && type != "CAC2" && type != "CAC3")) return false;
    std::int32_t hint = 0;
    {
        net::FieldWalker walker(net::RecordFields(record));
        net::KexoField f;
        while (walker.Next(f)) {
            if (f.id == 101) {
                hint = net::FieldToInt32(f);
                break;
            }
        }
    }
    const std::size_t size = TableSize(hint);
    if (type == "CAC1") {
        table.recordMap.rehash(size);
        const std::uint8_t* base = answer.data();
        ForEachRow(record, [&](std::int32_t key, const net::KexoField& nested, const net::KexoField*) {
            // Stores the row's offset from the start of answer, not a pointer; a later row with
            // the same key replaces an earlier one, as in the other two maps.
            table.recordMap[key] = static_cast<std::size_t>(nested.start - base);
        });
        table.heldAnswer = std::move(answer);  // the vector's bytes move with it: offsets stay valid
    } else if (type == "CAC2") {
        table.integerMap.rehash(size);
        ForEachRow(record, [&](std::int32_t key, const net::KexoField&, const net::KexoField* value) {
            table.integerMap[key] = value != nullptr ? net::FieldToInt32(*value) : 0;
        });
    } else {
        table.numberMap.rehash(size);
        ForEachRow(record, [&](std::int32_t key, const net::KexoField&, const net::KexoField* value) {
            table.numberMap[key] = value != nullptr ? net::FieldToDouble(*value) : 0.0;
        });
    }
    return true;
}

bool PublishFetchedTable(PinboardServerEntry& entry, std::vector<std::uint8_t> answer,
                         const net::KexoLibClient& request) {
    if (answer.size() <= net::kRecordHeaderSize) return false;
    const std::string_view type = net::RecordType(net::ByteRange(answer));
    std::lock_guard<std::mutex> g(PublishLock());
    std::string kind;
    if (type == "CAC1") {
        PinboardLocalTable& table = entry.firstTable;
        // Readers may be using a filled table this very moment: it is never filled again.
        if (table.filled()) return false;
        // The table is not yet filled, so readers, which check filled() first, stay out of its
        // maps while they are written.
        if (!FillTable(table, std::move(answer), kind)) return false;
        table.flags.fetch_or(PinboardLocalTable::kFilled, std::memory_order_release);
        return true;
    }
    if (type != "CAC2" && type != "CAC3") return false;
    PinboardLocalTable* table = &entry.firstTable;
    std::unique_ptr<PinboardLocalTable> added;
    // A visible first table is never rewritten. The answer goes into a new table that readers
    // cannot reach yet, so its flag can be stored relaxed.
    if (table->filled()) {
        added = std::make_unique<PinboardLocalTable>();
        added->flags.store(PinboardLocalTable::kAdditional, std::memory_order_relaxed);
        table = added.get();
    }
    if (!FillTable(*table, std::move(answer), kind)) return false;
    table->parameterKey = RequestParameterString(request);
    // Visible only now, with its maps and key complete; an additional table is linked after that.
    table->flags.fetch_or(PinboardLocalTable::kFilled, std::memory_order_release);
    if (added) {
        // Only publishers change next, and they hold the lock, so the table found here is still
        // last when the release store links the new one.
        PinboardLocalTable* last = &entry.firstTable;
        while (PinboardLocalTable* n = last->next.load(std::memory_order_acquire)) last = n;
        entry.ownedTables.push_back(std::move(added));
        last->next.store(table, std::memory_order_release);
    }
    return true;
}

bool TryLocalAnswer(PinboardServerEntry& entry, xl::XLOPER12* result, const net::KexoLibClient& request) {
    const std::int32_t mode = entry.mode.load(std::memory_order_acquire);
    PinboardLocalTable& first = entry.firstTable;
    // With no filled first table there is no answer. A fetch is queued only if none is in flight,
    // the definition is in use and a mode was reported; false sends the caller to the server.
    if (!first.filled()) {
        if (entry.fetching.load(std::memory_order_acquire) == 0 && entry.definition != nullptr &&
            entry.definition->useCount > 0 && mode != 0) {
            QueueFetch(entry, request);
        }
        return false;
    }
    if (mode == 1) {
        auto it = first.recordMap.find(RequestKey(request));
        // An absent key or an out-of-range offset answers true and leaves the caller's preset
        // error in place.
        if (it == first.recordMap.end() || it->second >= first.heldAnswer.size()) return true;
        const std::uint8_t* start = first.heldAnswer.data() + it->second;
        const std::uint8_t* end = first.heldAnswer.data() + first.heldAnswer.size();
        net::KexoField nested;
        if (net::NextField(start, end, nested) == nullptr || nested.type != '+') return true;
        net::FieldWalker inner(net::RecordFields(nested.bytes()));
        net::KexoField f;
        base::FieldValue value;
        while (inner.Next(f, &value)) {
            if (f.id != 3) continue;
            xl::SetResultValue12(result, value);
            // Puts xlbitDLLFree back into the type, whatever SetResultValue12 wrote there.
            result->xltype |= xl::xlbitDLLFree;
            return true;
        }
        return true;
    }
    // The first filled table whose parameter string equals the request's answers, and a missing
    // key gives 0; the request ("1234", "GRO") looks up key 1234 with the string "&20=p2=GRO".
    if (mode == 2 || mode == 3) {
        const std::int32_t key = RequestKey(request);
        const std::string parameters = RequestParameterString(request);
        for (PinboardLocalTable* t = &first; t != nullptr; t = t->next.load(std::memory_order_acquire)) {
            if (!t->filled() || t->parameterKey != parameters) continue;
            double v = 0.0;
            if (mode == 2) {
                auto it = t->integerMap.find(key);
                v = it == t->integerMap.end() ? 0.0 : static_cast<double>(it->second);
            } else {
                auto it = t->numberMap.find(key);
                v = it == t->numberMap.end() ? 0.0 : it->second;
            }
            result->xltype = xl::xltypeNum | xl::xlbitDLLFree;
            result->val.num = v;
            return true;
        }
        // No table holds these parameters, so a fetch is queued for them and the caller asks the
        // server meanwhile.
        QueueFetch(entry, request);
        return false;
    }
    return false;
}

bool TryLocalTableAnswer(PinboardServerEntry& entry, const PinboardArgs&, const net::KexoLibClient& request,
                         xl::XLOPER12* result) {
    return TryLocalAnswer(entry, result, request);
}

}  // namespace pinboard
