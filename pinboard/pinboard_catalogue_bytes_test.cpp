// The catalogue readers over bytes in memory: no files, no servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/kexo_client.h"
#include "pinboard/pinboard_catalogue.h"

namespace pinboard {
namespace {

// Builds one DMPB record: field 3 is the name and field 4 the text "about " plus the name. With
// keepExpiry, field 32 is set to 1 ahead of them.
std::string Dmpb(const std::string& name, bool keepExpiry = false) {
    net::KexoLibClient c;
    c.BeginRecord("DMPB");
    if (keepExpiry) c.AddInt(32, 1);
    c.AddString(3, name);
    c.AddString(4, "about " + name);
    return std::string(net::AsText(c.TxRecord()));
}

// Four type characters, then the length as 32 bits, low byte first, so Header("DMPB", 7) gives
// "DMPB" followed by 07 00 00 00; the cases use it to put wrongly sized headers in front of good
// records.
std::string Header(const char* type, std::uint32_t length) {
    std::string h(type, 4);
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(length >> (8 * i)));
    return h;
}

std::vector<std::string> Names(const std::vector<PinboardDescription>& ds) {
    std::vector<std::string> names;
    for (const auto& d : ds) names.push_back(d.name);
    return names;
}

TEST(CatalogueBytesTest, RecordsAreReadUntilTheFirstDamagedOne) {
    const std::string a = Dmpb("shop.sales"), b = Dmpb("town.population");
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t records;
        std::vector<std::string> names;
        bool renewsExpiry;
    };
    // A header only 7 long stops reading at it, while one of exactly 8 counts as a record without
    // a name. A zero or too long first length yields nothing and no renewal. A partial header or
    // cut record after good ones stops there. A name repeated in other case counts twice but fills
    // one description. Only field 32 in the first record turns renewal off.
    const std::vector<Case> cases = {
        {"nothing", "", 0, {}, false},
        {"two records", a + b, 2, {"shop.sales", "town.population"}, true},
        {"same name again updates the first", a + Dmpb("SHOP.SALES"), 2, {"shop.sales"}, true},
        {"a part header after the records", a + b.substr(0, 6), 1, {"shop.sales"}, true},
        {"last record cut short", a + b.substr(0, b.size() - 1), 1, {"shop.sales"}, true},
        {"length below a header", a + Header("DMPB", 7) + b, 1, {"shop.sales"}, true},
        {"length zero", Header("DMPB", 0) + a, 0, {}, false},
        {"length past the end", Header("DMPB", 0xffffffff) + a, 0, {}, false},
        {"header-only record", Header("DMPB", 8) + a, 2, {"shop.sales"}, true},
        {"first record keeps the expiry", Dmpb("estate.shops", true) + a, 2, {"estate.shops", "shop.sales"}, false},
        {"a later record cannot", a + Dmpb("estate.shops", true), 2, {"shop.sales", "estate.shops"}, true},
    };
    // SCOPED_TRACE tags any failure with the case name, and each case fills a fresh vector.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PinboardDescription> ds;
        const CatalogueRead read = ReadCatalogueRecords(ds, net::AsBytes(c.bytes));
        EXPECT_EQ(read.records, c.records);
        EXPECT_EQ(read.renewsExpiry, c.renewsExpiry);
        EXPECT_EQ(Names(ds), c.names);
    }
}

TEST(CatalogueBytesTest, OnlyTheDmpbRecordsOfAnArrayAnswerMakeTheFile) {
    net::KexoLibClient answer;
    answer.BeginRecord("ARAY");
    answer.AddNestedRecord(net::AsBytes(Dmpb("shop.sales")));
    net::KexoLibClient other;
    other.BeginRecord("DMRD");
    other.AddString(3, "not a pinboard");
    answer.AddNestedRecord(other.TxRecord());
    answer.AddNestedRecord(net::AsBytes(Dmpb("town.population")));
    // The ARAY answer nests DMPB, DMRD, DMPB; only the two DMPB records, in their order, make the
    // file bytes.
    const auto file = CatalogueRecordsOfAnswer(answer.TxRecord());
    ASSERT_TRUE(file);
    EXPECT_EQ(std::string(file->begin(), file->end()), Dmpb("shop.sales") + Dmpb("town.population"));

    net::KexoLibClient end;
    end.BeginRecord("QEOF");
    end.AddInt(11, 0);
    // A QEOF answer, no bytes at all and three bytes, too short for a type, all give no file.
    EXPECT_FALSE(CatalogueRecordsOfAnswer(end.TxRecord()));
    EXPECT_FALSE(CatalogueRecordsOfAnswer({}));
    EXPECT_FALSE(CatalogueRecordsOfAnswer(net::AsBytes("ARA")));
}

}  // namespace
}  // namespace pinboard
