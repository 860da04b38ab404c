// Fuzz target: any bytes as a pinboard catalogue, both ways one reaches the add-in: as the content of a
// ".pindati" file, and as the answer to the "DMET" request (whose "DMPB" records become the file).
//
// Checks beyond "no crash": no two descriptions share a name (case ignored); kinds never exceed six
// characters; only an "ARAY" answer gives file bytes, and never more than the answer holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "net/kexo_field.h"
#include "pinboard/pinboard_catalogue.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

void CheckDescriptions(const std::vector<pinboard::PinboardDescription>& descriptions) {
    std::set<std::string> names;
    for (const pinboard::PinboardDescription& d : descriptions) {
        Check(names.insert(Lower(d.name)).second);
        Check(d.kinds.size() <= 6);
        Check(pinboard::PinboardStatusText(d.status) != nullptr);
        for (std::size_t k = 0; k < 8; ++k) (void)d.Kind(k);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    std::vector<pinboard::PinboardDescription> fromFile;
    const pinboard::CatalogueRead read = pinboard::ReadCatalogueRecords(fromFile, bytes);
    Check(read.records * 8 <= size);
    Check(read.records > 0 || (fromFile.empty() && !read.renewsExpiry));
    CheckDescriptions(fromFile);

    const net::ByteRange answer = net::FirstRecord(bytes);
    if (answer.empty()) return 0;
    if (std::optional<std::vector<std::uint8_t>> file = pinboard::CatalogueRecordsOfAnswer(answer)) {
        Check(net::RecordType(answer) == "ARAY");
        Check(file->size() <= answer.size());
        std::vector<pinboard::PinboardDescription> fromAnswer;
        pinboard::ReadCatalogueRecords(fromAnswer, *file);
        CheckDescriptions(fromAnswer);
    } else {
        Check(net::RecordType(answer) != "ARAY");
    }
    return 0;
}
