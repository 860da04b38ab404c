// Stand-ins for the local-table, HTTP and catalogue answer paths until they are built: no local state,
// no catalogue, and the HTTP query answers the error value. Remove this file when the real ones land.
#include "addin/error_values.h"
#include "pinboard/answer_paths.h"
#include "pinboard/pinboard_definition.h"

namespace pinboard {

PinboardServerEntry* FindServerEntry(KexoLibPinboardDefinition&, net::ServersDef&, bool) { return nullptr; }

void RecordLocalProcessingMode(KexoLibPinboardDefinition&, net::ServersDef&, std::int32_t) {}

bool TryLocalTableAnswer(PinboardServerEntry&, const PinboardArgs&, const net::KexoLibClient&, xl::XLOPER12*) {
    return false;
}

void HttpPinboardAnswer(net::ServersDef&, const PinboardArgs&, xl::XLOPER12* result) {
    result->xltype = xl::xltypeErr | xl::xlbitDLLFree;
    result->val.err = xl::xlerrNA;
}

bool CataloguePinboardKinds(net::ServersDef&, std::string_view, bool, std::string*) { return false; }

}  // namespace pinboard
