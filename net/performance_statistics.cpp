/*
 * Feeds a counter's statistics into a KexoLibClient record. The adapter passes each Add call
 * straight to the client, and WriteCounterStatistics first opens a "GSTA" record when the transmit
 * buffer is empty.
 */
#include "net/performance_statistics.h"

namespace net {
namespace {

// The adapter holds a reference, so it must not outlive the client it writes to.
class RecordWriter : public base::CounterRecordWriter {
public:
    explicit RecordWriter(KexoLibClient& record) : record_(record) {}
    void AddString(std::uint32_t id, std::string_view text) override { record_.AddString(id, text); }
    void AddInt(std::uint32_t id, std::int32_t value) override { record_.AddInt(id, value); }
    void AddInt64(std::uint32_t id, std::int64_t value) override { record_.AddInt64(id, value); }
    void AddDateTime(std::uint32_t id, const base::CalendarRecord& local) override { record_.AddDateTime(id, local); }

private:
    KexoLibClient& record_;
};

}  // namespace

void WriteCounterStatistics(const base::VtsPerformanceCounter& counter, KexoLibClient& record) {
    // An empty transmit buffer means no record exists yet; otherwise the fields are appended to
    // the record already being built, whatever its type.
    if (record.TxBuffer().size() == 0) record.BeginRecord("GSTA");
    RecordWriter writer(record);
    counter.WriteStatistics(writer);
}

}  // namespace net
