// The records a "Pinboard" call builds: the "PREQ" description handed to the local answer, and the
// native "PINB" query for the service "ppin3" with every field rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pinboard/pinboard_args.h"

namespace net {
class KexoLibClient;
class PinboardQuery;
struct ServersDef;
}  // namespace net

namespace pinboard {

inline constexpr std::string_view kPinboardService = "ppin3";
inline constexpr std::string_view kAddressPinboard = "address.demographic";
inline constexpr std::size_t kMaxAddressP3 = 132;

// Fills client with the "PREQ" record of the call.
void BuildPinboardDescription(const PinboardArgs& args, net::KexoLibClient& client);

// True for "address.demographic" in any case.
bool IsAddressRequest(std::string_view name);

// Row or Column text read as a decimal integer; the value to send (less 1) when it is 2 or more.
std::optional<std::int32_t> RowColumnFieldValue(std::string_view text);

// "p1=..&p2=..&p5=.." of the non-empty P1 to P5 (a string whose P1 is empty begins with "&"), then
// "&p6=" and p6Text when P6 is given.
std::string PinboardParameterString(const PinboardArgs& args, std::string_view p6Text);

// The P6 text to send after the check against the default server's catalogue (which writes its trace
// line): a filter parameter is replaced by its filter line (empty when the text names no filter); otherwise
// the raw P6.
std::string CheckedP6(const PinboardArgs& args, net::ServersDef* defaultServer);

enum class RequestBuild { Ok, AddressWithoutP2 };

// Puts the call's fields into query (name, parameter string or address fields, 32, 27, 30, 31).
// isAddress tells whether this is an address request.
RequestBuild FillPinboardQuery(net::PinboardQuery& query, const PinboardArgs& args, net::ServersDef* defaultServer,
                               bool& isAddress);

// Counts the native request, fills the cacheable query and executes it between the "Calling Execute" and
// "...Execute OK\n" trace lines. False when the request cannot be built or the exchange fails.
bool SendPinboardQuery(net::PinboardQuery& query, const PinboardArgs& args, net::ServersDef* defaultServer,
                       bool& isAddress);

}  // namespace pinboard
