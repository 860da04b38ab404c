#include "chips/debug_chip.h"

#include <functional>
#include <mutex>
#include <string>

#include "base/named_counters.h"
#include "base/no_destructor.h"

namespace chips {
namespace {

constexpr std::size_t kMaxOutputField = 500;
constexpr std::size_t kRecordHeader = 8;

base::FieldValue Int(std::int64_t v) { return base::FieldValue::FromInt32(static_cast<std::int32_t>(v)); }

}  // namespace

std::atomic<std::int32_t>& ChipCallCount() {
    static std::atomic<std::int32_t> count{0};
    return count;
}

void RegisterChipCounters() {
    base::RegisterCounter("chip.callcount", std::function<std::int64_t()>([] { return std::int64_t{ChipCallCount().load()}; }));
}

std::string_view BuildTimeText() {
    static constexpr char kBuilt[] = __DATE__ " " __TIME__;
    return kBuilt;
}

ChipDefinition& BuiltinChipDefinition() {
    static base::NoDestructor<ChipDefinition> definition;  // never destroyed, like every definition
    static std::mutex fillLock;
    std::lock_guard<std::mutex> g(fillLock);
    if (definition->RecordLength() < kRecordHeader) {
        net::KexoLibClient record;
        record.BeginRecord("DATS");
        record.AddString(110, kBuiltinChipName);
        definition->SetRecord(record.TxBuffer());
        definition->SetHandlers(&DebugChipValue, &DebugChipArray);
    }
    return *definition;
}

int DebugChipValue(const net::KexoLibClient& request, base::FieldValue& result) {
    std::string field;
    request.GetText(111, 0, field, true);
    if (field.size() > kMaxOutputField) field.resize(kMaxOutputField);
    const std::string name = LowerAscii(field);

    if (name == "version") {
        result = base::FieldValue::FromBytes(BuildTimeText());
    } else if (base::HasCounter(name)) {
        // The add-in's named counters; the query fields say what a counter with measures reports.
        base::CounterQuery query;
        std::string text;
        if (request.GetText(150, 0, text, false)) query.subject = text;
        if (request.GetText(151, 0, text, false)) query.measure = text;
        std::int32_t position = 0;
        if (request.GetInt(112, position)) query.position = position;
        if (auto value = base::ReadCounter(name, query)) result = std::move(*value);
    } else if (name == "testarray1") {
        std::int32_t index = 0;
        if (!request.GetInt(112, 0, index)) index = 0;
        result = Int(static_cast<std::int64_t>(index) + 1);
    } else {
        result = base::FieldValue::FromBytes("?Unknown display name");
    }
    return 1;
}

int DebugChipArray(const net::KexoLibClient&, net::KexoLibClient& answer, std::uint32_t field) {
    answer.Reset();
    answer.BeginRecord("ARAY");
    for (std::int32_t i = 1; i <= 10; ++i) {
        answer.OpenNested("DATS");
        answer.AddInt64(field, i);  // an integer of type 1, so the old-style array shows numbers
        answer.CloseNested();
    }
    return 1;
}

}  // namespace chips
