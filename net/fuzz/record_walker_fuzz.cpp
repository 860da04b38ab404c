// Fuzz target: record bytes from a server or file, read through every getter, the nested-record
// search, the array and end-of-data indexing, the XML rendering and the typed decoder.
//
// Checks beyond "no crash": fields re-added to a builder read back with the same ids and types, and
// the nested-record search (remembered position, skip index) agrees with a plain walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/date_conversion.h"
#include "net/kexo_client.h"
#include "net/kexo_client_decoder.h"

using net::ByteRange;
using net::FieldWalker;
using net::KexoField;
using net::KexoLibClient;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void ReadEveryWay(const KexoLibClient& c) {
    // The ids of the first few fields, and a few that decoders ask for.
    std::vector<std::uint32_t> ids = {11, 256, 0xFFFFFFFFu};
    FieldWalker walker(c.SearchRange());
    KexoField f;
    for (int i = 0; i < 4 && walker.Next(f); ++i) ids.push_back(f.id);
    for (std::uint32_t id : ids) {
        for (int n = 0; n < 2; ++n) {
            std::int32_t i32;
            std::int64_t i64;
            double d;
            std::string text;
            char small[4];
            base::FieldValue v;
            c.GetInt(id, n, i32);
            c.GetInt64(id, n, i64);
            c.GetDouble(id, n, d);
            c.GetText(id, n, text, n == 0);
            c.GetText(id, n, small, sizeof small, n == 1);
            if (c.GetValue(id, n, v)) {
                (void)v.Text();
                (void)base::ValueToSerial(v);
                base::ValueToCalendar(v);
                (void)v.Text();
            }
        }
    }
    (void)c.ToXml();
    net::KexoLibClientDecoder decoder(c);
    while (decoder.Next()) (void)decoder.value().Text();
}

// Every field re-added under its own id reads back with the same id and type.
void CheckRebuild(ByteRange record) {
    KexoLibClient rebuilt;
    rebuilt.BeginRecord("COPY");
    std::vector<std::pair<std::uint32_t, char>> seen;
    FieldWalker walker(net::RecordFields(record));
    KexoField f;
    while (walker.Next(f)) {
        if (f.type == '8' && f.id > 255) continue;
        if (rebuilt.AddField(f.id, f)) seen.emplace_back(f.id, f.type);
    }
    FieldWalker again(net::RecordFields(rebuilt.TxRecord()));
    std::size_t i = 0;
    while (again.Next(f)) {
        Check(i < seen.size());
        Check(seen[i].first == f.id && seen[i].second == f.type);
        ++i;
    }
    Check(i == seen.size());
}

// The search with memory and skip index against a plain count.
void CheckFindNested(const KexoLibClient& c, std::string_view type, const std::vector<int>& picks) {
    std::vector<const std::uint8_t*> matches;
    FieldWalker walker(c.SearchRange());
    KexoField f;
    while (walker.Next(f)) {
        if (f.type == '+' && (type.empty() || std::string_view(reinterpret_cast<const char*>(f.data), 4) == type)) {
            matches.push_back(f.data);
        }
    }
    KexoLibClient target;
    for (int n : picks) {
        const bool found = c.FindNested(type, n, target, false);
        Check(found == (static_cast<std::size_t>(n) < matches.size()));
        if (found) Check(target.TxBuffer().data() == matches[static_cast<std::size_t>(n)]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteRange input(data, size);

    KexoLibClient borrowed;
    borrowed.AttachTxBuffer(data, size, false);
    ReadEveryWay(borrowed);
    CheckRebuild(input);

    std::vector<int> picks = {0, 1, 2, 1, 0, 5, 3};
    CheckFindNested(borrowed, "", picks);
    KexoLibClient nested;
    if (borrowed.FindNested("", 0, nested, true)) {
        ReadEveryWay(nested);
        CheckFindNested(borrowed, net::RecordType(nested.TxBuffer()), picks);
    }

    // A metadata block read with a target client.
    KexoLibClient meta;
    FieldWalker walker(net::RecordFields(input));
    KexoField f;
    while (walker.Next(f, nullptr, &meta)) {
    }
    ReadEveryWay(meta);

    KexoLibClient array;
    array.LoadArrayReply(input);
    std::size_t elementBytes = 0;
    for (std::size_t i = 0; i <= array.ElementCount(); ++i) elementBytes += array.Element(i).size();
    Check(array.ElementCount() <= KexoLibClient::kMaxArrayElements && elementBytes <= size);

    KexoLibClient eod;
    eod.LoadEndOfDataReply(input);
    if (eod.HasErrorBlock()) (void)eod.ErrorBlock().Describe();
    net::KexoLibErrorBlock block;
    block.FromRecord(input);
    block.FromErrorReply(net::RecordFields(input));

    // Large ranges, for inputs starting with "@@": an empty nested record and the readable fields
    // repeated past the skip-index threshold.
    if (size > 8 && data[0] == '@' && data[1] == '@') {
        const ByteRange fields = net::RecordFields(input);
        FieldWalker w(fields);
        KexoField g;
        const std::uint8_t* readable = fields.data();
        while (w.Next(g)) readable = w.position();
        std::vector<std::uint8_t> round = {'+', 'R', 'E', 'P', 'T', 8, 0, 0, 0};
        round.insert(round.end(), fields.data(), readable);
        // Rounds of about 140 bytes: just over 2000 of them pass the threshold, so the index is built.
        if (round.size() + 6 < 140) {
            const std::uint32_t pad = static_cast<std::uint32_t>(140 - 6 - round.size());
            round.insert(round.end(), {'r', 0});
            for (int b = 0; b < 4; ++b) round.push_back(static_cast<std::uint8_t>(pad >> (8 * b)));
            round.insert(round.end(), pad, 0);
        }
        std::vector<std::uint8_t> big = {'B', 'I', 'G', '_', 0, 0, 0, 0};
        while (big.size() <= KexoLibClient::kSkipIndexMinRange + 8) big.insert(big.end(), round.begin(), round.end());
        net::StoreU32(big.data() + 4, static_cast<std::uint32_t>(big.size()));
        KexoLibClient reply;
        reply.SetReply(big);
        // Past the first index entry, just before it, beyond the end, then back to the start.
        CheckFindNested(reply, data[2] % 2 ? "" : "REPT", {1, 2001, 1999, 4000, 0});
    }
    return 0;
}
