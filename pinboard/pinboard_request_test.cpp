/*
 * Tests the request builders: how parameters are joined, how row and column are converted, the
 * fields FillPinboardQuery writes for ordinary and address requests, and the PREQ description. It
 * also tests CheckedP6 against a catalogue file written into a temporary folder. Field contents
 * are read back from each query's client record.
 */
#include "pinboard/pinboard_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "buckets/filter_data.h"
#include "net/kexo_client.h"
#include "net/transport/query_requests.h"
#include "net/transport/servers_def.h"
#include "pinboard/pinboard_catalogue.h"
#include "pinboard/pinboard_test_util.h"

namespace pinboard {
namespace {

// Fills P1 onward in order from params; the parameters after the last one given stay empty.
PinboardArgs Args(std::string_view name, std::initializer_list<std::string_view> params = {}) {
    PinboardArgs a;
    a.name = name;
    int i = 0;
    for (auto p : params) a.p[i++] = p;
    return a;
}

TEST(PinboardParameterString, JoinsTheGivenParametersInOrder) {
    EXPECT_EQ(PinboardParameterString(Args("x", {"AKL", "2024-01-01"}), ""), "p1=AKL&p2=2024-01-01");
    // P1 empty: the string begins with "&p2=".
    EXPECT_EQ(PinboardParameterString(Args("x", {"", "b", "", "d"}), ""), "&p2=b&p4=d");
    EXPECT_EQ(PinboardParameterString(Args("x", {"a", "", "", "", "", "raw"}), "checked"), "p1=a&p6=checked");
    // With no parameters the string is empty even though p6Text is given, since only a non-empty
    // P6 adds it.
    EXPECT_EQ(PinboardParameterString(Args("x"), "ignored"), "");
}

// Only whole decimal numbers of at least 2 give a value, which is one less. "1", non-numbers,
// negatives and numbers past int32 give nothing.
TEST(RowColumnFieldValue, SendsOnlyNumbersOfTwoOrMoreLessOne) {
    EXPECT_FALSE(RowColumnFieldValue("1"));
    EXPECT_EQ(RowColumnFieldValue("3"), 2);
    EXPECT_EQ(RowColumnFieldValue("2"), 1);
    EXPECT_FALSE(RowColumnFieldValue(""));
    EXPECT_FALSE(RowColumnFieldValue("x3"));
    EXPECT_FALSE(RowColumnFieldValue("3x"));
    EXPECT_FALSE(RowColumnFieldValue("-4"));
    EXPECT_FALSE(RowColumnFieldValue("99999999999"));  // does not fit: nothing is sent
}

std::int32_t IntField(const net::KexoLibClient& c, std::uint32_t id) {
    // Stays -999 unless GetInt writes the field.
    std::int32_t v = -999;
    c.GetInt(id, v);
    return v;
}

std::string TextField(const net::KexoLibClient& c, std::uint32_t id) {
    std::string s;
    if (!c.GetText(id, 0, s, false)) return "<none>";
    return s;
}

// Row "3" sends 2 in field 30, while column "1" is below 2, so field 31 is never set. isAddress
// starts true to show that filling overwrites it.
TEST(FillPinboardQuery, CarriesNameParametersAndFixedFields) {
    net::PinboardQuery q(nullptr, kPinboardService);
    PinboardArgs a = Args("shop.sales", {"3", "2024-01-01", "2024-01-31"});
    a.row = "3";
    a.column = "1";
    bool isAddress = true;
    ASSERT_EQ(FillPinboardQuery(q, a, nullptr, isAddress), RequestBuild::Ok);
    EXPECT_FALSE(isAddress);
    const auto& c = q.client();
    EXPECT_EQ(TextField(c, 19), "shop.sales");
    EXPECT_EQ(TextField(c, 20), "p1=3&p2=2024-01-01&p3=2024-01-31");
    EXPECT_EQ(IntField(c, 32), 1);
    EXPECT_EQ(IntField(c, 27), 141);
    EXPECT_EQ(IntField(c, 30), 2);
    EXPECT_FALSE(c.HasField(31));
}

TEST(FillPinboardQuery, AddressRequestUsesItsOwnFields) {
    net::PinboardQuery q(nullptr, kPinboardService);
    // 133 characters, one past kMaxAddressP3, so P3 is not sent.
    const std::string longP3(133, 'z');
    // A mixed-case name still counts as an address request.
    PinboardArgs a = Args("Address.Demographic", {"key", "1 Queen St, Auckland", longP3});
    bool isAddress = false;
    ASSERT_EQ(FillPinboardQuery(q, a, nullptr, isAddress), RequestBuild::Ok);
    EXPECT_TRUE(isAddress);
    const auto& c = q.client();
    EXPECT_EQ(TextField(c, 70), "key");
    EXPECT_EQ(TextField(c, 71), "1 Queen St, Auckland");
    EXPECT_EQ(TextField(c, 66), "<none>");  // longer than 132 characters
    // Address requests carry no parameter string.
    EXPECT_EQ(TextField(c, 20), "<none>");

    net::PinboardQuery q2(nullptr, kPinboardService);
    // Only P1 is given, so building stops at the missing P2.
    EXPECT_EQ(FillPinboardQuery(q2, Args("address.demographic", {"key"}), nullptr, isAddress),
              RequestBuild::AddressWithoutP2);
}

TEST(BuildPinboardDescription, DescribesTheCall) {
    PinboardArgs a = Args("Ab", {"one", "", "", "", "", "six"});
    a.row = "2";
    a.serverOverride = "grid";
    net::KexoLibClient c;
    BuildPinboardDescription(a, c);
    EXPECT_EQ(net::RecordType(c.TxRecord()), "PREQ");
    EXPECT_EQ(TextField(c, 100), "Ab");
    EXPECT_EQ(TextField(c, 101), "2");
    EXPECT_EQ(TextField(c, 103), "grid");
    // 'A' + 'b' is 65 + 98 = 163; the sum is taken over the name exactly as typed.
    EXPECT_EQ(IntField(c, 104), 'A' + 'b');  // case unchanged
    EXPECT_EQ(TextField(c, 121), "one");
    EXPECT_EQ(TextField(c, 126), "six");
}

// A default server whose pinboard catalogue file lists "filter.echo" with a filter as its sixth parameter
// and "plain.value" without one. The file is fresh, so the server (port 1: nothing there) is never asked.
class CheckedP6Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the process id, so test runs that happen at the same time do
        // not share catalogue files.
        folder_ = std::filesystem::temp_directory_path() / ("checked-p6-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        SetCatalogueFolderForTest(folder_.string());
        server_.SetAddress("127.0.0.1:1");
        std::string bytes;
        // Each entry is a "DMPB" record with the name in field 3 and the parameter kinds in field
        // 20. "SSSSSF" marks the sixth parameter as a filter.
        for (const auto& [name, kinds] : {std::pair{"filter.echo", "SSSSSF"}, std::pair{"plain.value", "SSSSSS"}}) {
            net::KexoLibClient c;
            c.BeginRecord("DMPB");
            c.AddString(3, name);
            c.AddString(20, kinds);
            bytes += net::AsText(c.TxBuffer());
        }
        // The records are written back to back into the file the catalogue reads for this server.
        std::ofstream(CatalogueFilePath(server_), std::ios::binary) << bytes;
    }
    // The folder override is cleared before the folder is removed, and removal errors are dropped
    // into ec.
    void TearDown() override {
        SetCatalogueFolderForTest({});
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::filesystem::path folder_;
    net::ServersDef server_;
};

TEST_F(CheckedP6Test, AFilterParameterSendsTheFilterLineAndNothingForATextThatNamesNoFilter) {
    // A filter text built by SetCellFilter, whose filter line is "F,Sales,a,b\n".
    const std::string filter = buckets::SetCellFilter(buckets::CellKey{501, 1, 1}, "Sales", {"a", "b"});
    struct Case {
        const char* name;
        std::string p6;
        std::string sent;
        std::string trace;
    } cases[] = {
        {"filter.echo", filter, "F,Sales,a,b\n", "Filter Value is &p6=F,Sales,a,b\n"},
        // Neither text names a filter: the filter line is empty, and so is what follows "&p6=".
        {"filter.echo", "Sales Filter: (0000FFFF)", "", "Filter Value is &p6="},
        {"filter.echo", "raw", "", "Filter Value is &p6="},
        {"plain.value", "raw", "raw", "Pinboard not filtered"},
        {"not.listed", "raw", "raw", "Pinboard not found"},
    };
    for (const Case& c : cases) {
        // A fresh collector for each case, so each trace holds only that case's lines.
        testing::TraceCollector trace;
        const PinboardArgs args = Args(c.name, {"a", "", "", "", "", c.p6});
        const std::string sent = CheckedP6(args, &server_);
        EXPECT_EQ(sent, c.sent) << c.name << " " << c.p6;
        EXPECT_EQ(trace.Text(), c.trace) << c.name << " " << c.p6;
        // The parameter string carries exactly what CheckedP6 returned, even when that is empty.
        EXPECT_EQ(PinboardParameterString(args, sent), "p1=a&p6=" + c.sent);
    }
}

}  // namespace
}  // namespace pinboard
