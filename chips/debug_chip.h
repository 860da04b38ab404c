// The built-in chip "debug.self": answers without a server with the add-in's build time and its
// run-time counters, and offers a ten-row test array. It never enters the catalogue; the catalogue
// lookup returns it for its name (any case) before anything else.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "base/field_value.h"
#include "chips/chip_definition.h"
#include "net/kexo_client.h"

namespace chips {

inline constexpr std::string_view kBuiltinChipName = "debug.self";

// The process-wide built-in definition, its record ("DATS", field 110) and handlers filled on first use.
ChipDefinition& BuiltinChipDefinition();

// Calls of the asynchronous Chip function ("chip.callcount").
std::atomic<std::int32_t>& ChipCallCount();

// Registers "chip.callcount" as a named counter.
void RegisterChipCounters();

// The add-in's build date and time, "Mmm dd yyyy hh:mm:ss".
std::string_view BuildTimeText();

// The counter reporter: reads field 111 (output field) of the request. Always 1.
int DebugChipValue(const net::KexoLibClient& request, base::FieldValue& result);
// The test array: answer becomes "ARAY" with ten "DATS" sub-records carrying field `field` = 1 .. 10.
int DebugChipArray(const net::KexoLibClient& request, net::KexoLibClient& answer, std::uint32_t field);

}  // namespace chips
