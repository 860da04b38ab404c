// A timing counter's statistics as a "GSTA" record.
#pragma once

#include "base/performance_counter.h"
#include "net/kexo_client.h"

namespace net {

// Appends the counter's statistics fields to record; the record type "GSTA" is set only when the record
// is still empty.
void WriteCounterStatistics(const base::VtsPerformanceCounter& counter, KexoLibClient& record);

}  // namespace net
