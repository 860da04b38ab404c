// Fuzz target: any bytes as a fetched local table (the answer a server sends for a pinboard it lets the
// add-in answer locally), filled into a table and then asked the way pinboard calls ask it.
//
// Checks beyond "no crash": a rejected answer leaves the table untouched; every held offset of a mode-1
// table lies inside the held answer; a mode-2 or mode-3 call answers with the number its table holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "xl/value_pool.h"
#include "net/kexo_client.h"
#include "pinboard/local_tables.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A call's request description with P1 = key and no further parameters.
net::KexoLibClient Request(std::int32_t key) {
    net::KexoLibClient c;
    c.BeginRecord("PREQ");
    c.AddString(100, "fuzz.local");
    c.AddInt(121, key);
    return c;
}

template <typename Map>
std::vector<std::int32_t> SomeKeys(const Map& map) {
    std::vector<std::int32_t> keys = {0, -1, std::numeric_limits<std::int32_t>::min()};
    for (const auto& entry : map) {
        if (keys.size() >= 11) break;
        keys.push_back(entry.first);
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No definition: a call on this entry can never queue a fetch.
    pinboard::PinboardServerEntry entry;
    pinboard::PinboardLocalTable& table = entry.firstTable;
    std::string type;
    if (!pinboard::FillTable(table, std::vector<std::uint8_t>(data, data + size), type)) {
        Check(table.recordMap.empty() && table.integerMap.empty() && table.numberMap.empty() &&
              table.heldAnswer.empty());
        return 0;
    }
    Check(type == "CAC1" || type == "CAC2" || type == "CAC3");
    for (const auto& [key, offset] : table.recordMap) Check(offset < table.heldAnswer.size());

    const std::int32_t mode = type[3] - '0';
    pinboard::SetLocalMode(entry, mode);
    table.flags.store(pinboard::PinboardLocalTable::kFilled, std::memory_order_release);
    const std::vector<std::int32_t> keys =
        mode == 1 ? SomeKeys(table.recordMap) : mode == 2 ? SomeKeys(table.integerMap) : SomeKeys(table.numberMap);
    for (std::int32_t key : keys) {
        xl::PooledResult result;
        Check(pinboard::TryLocalAnswer(entry, result.get(), Request(key)));
        if (mode == 2) {
            auto it = table.integerMap.find(key);
            Check(result->val.num == (it == table.integerMap.end() ? 0.0 : static_cast<double>(it->second)));
        } else if (mode == 3) {
            auto it = table.numberMap.find(key);
            const double want = it == table.numberMap.end() ? 0.0 : it->second;
            Check(result->val.num == want || (want != want && result->val.num != result->val.num));
        }
    }
    return 0;
}
