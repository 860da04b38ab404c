// Fuzz target: any bytes as the server's answer to the chip catalogue request ("DMRL": one "DMRD" per chip)
// and as the answer to a chip's details request, loaded into a client the way an exchange loads a reply,
// then read the way the catalogue, the Chip function and the Chip Wizard read definitions.
//
// Checks beyond "no crash": the server's catalogue state counts the "DMRD" records seen and the catalogue
// holds no more definitions than that; every definition is found again by its name (case ignored); every
// output value a definition lists is found again by its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/back_task.h"
#include "chips/chip_catalogue.h"
#include "chips/chip_definition.h"
#include "net/kexo_client.h"
#include "net/transport/client_execute.h"
#include "net/transport/servers_def.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Reads a definition as the Chip function and the Chip Wizard do: its texts and its output values.
void ReadDefinition(const chips::ChipDefinition& definition) {
    const std::string name = definition.Name();
    Check(name.size() <= chips::ChipDefinition::kMaxName);
    (void)definition.Description();
    (void)definition.Publisher();
    (void)definition.Attribution();

    const std::vector<std::uint8_t> bytes = definition.RecordBytes();
    net::KexoLibClient record;
    record.AttachTxBuffer(bytes.data(), bytes.size(), false);
    net::KexoLibClient value;
    for (int n = 0; n < 16 && record.FindNested("VALU", n, value, true); ++n) {
        std::string valueName, description;
        std::int32_t flags = 0;
        value.GetText(120, 0, valueName, true);
        value.GetText(121, 0, description, true);
        value.GetInt(123, 0, flags);
        if (valueName.size() > chips::ChipDefinition::kMaxName) valueName.resize(chips::ChipDefinition::kMaxName);
        Check(!definition.FindValue(valueName).empty());
    }
    (void)definition.FindValue("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::KexoLibClient answer;
    net::LoadReplyRecord(answer, net::ByteRange(data, size));

    chips::ChipCatalogue catalogue;
    catalogue.SetTaskSink([](std::unique_ptr<base::BackTask>) {});  // nothing is ever asked of a server
    net::ServersDef server;
    catalogue.ApplyCatalogue(server, answer, {});
    const int seen = server.chipCatalogueState.load();
    Check(seen >= 0 && catalogue.Count() <= static_cast<std::size_t>(seen));

    for (std::size_t i = 0; i < catalogue.Count(); ++i) {
        chips::ChipDefinition* definition = catalogue.FindChipDefById(chips::ChipCatalogue::kFirstId + static_cast<int>(i));
        Check(definition != nullptr);
        const std::string name = definition->Name();
        chips::ChipDefinition* found = catalogue.FindChipDef(name, false);
        Check(found != nullptr && chips::EqualNoCase(found->Name(), name));
        ReadDefinition(*definition);
        if (i < 4) {
            // The same bytes as the answer to this chip's details request.
            catalogue.ApplyDetails(*definition, answer, {});
            ReadDefinition(*definition);
        }
    }

    // A details answer for a definition the catalogue never listed.
    chips::ChipDefinition loose;
    catalogue.ApplyDetails(loose, answer, {});
    ReadDefinition(loose);
    return 0;
}
