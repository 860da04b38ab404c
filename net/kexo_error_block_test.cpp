/*
 * Tests KexoLibErrorBlock in three parts. The first writes a block with ToRecord, reads it as a
 * client record, and reads it back with FromRecord. The second checks the Describe text for each
 * LogicalError and BaseError case. The third checks that FromErrorReply runs "KXER" fields through
 * the integer rule.
 */
#include "net/kexo_error_block.h"

#include <gtest/gtest.h>

#include "net/kexo_client.h"

namespace net {
namespace {

TEST(KexoLibErrorBlockTest, RecordRoundTrip) {
    KexoLibErrorBlock e;
    e.SetRoutine("KEXOHost::GetSocketTCP and a routine name longer than the block holds");
    e.SetLine("socket connect");
    e.SetSqlState("42S02");
    e.SetColumnName("Amount");
    e.RowsAffected = 3;
    e.LogicalError = 1;
    e.BaseError = KexoLibErrorBlock::kSocketConnectFailed;
    e.OsError = 2;
    e.ShmmemError = 4;
    // The setter cut the long routine name to kRoutineMax, so the round trip below compares the
    // cut text.
    EXPECT_EQ(e.Routine.size(), KexoLibErrorBlock::kRoutineMax);

    const std::string record = e.ToRecord();
    KexoLibClient c;
    c.AttachTxBuffer(record.data(), record.size(), true);
    EXPECT_EQ(c.AnswerType(), "KLEB");
    std::string detail;
    EXPECT_FALSE(c.GetText(114, 0, detail, false));  // detail text only when set
    std::string osText;
    EXPECT_TRUE(c.GetText(120, 0, osText, false));  // the system's text for OsError
    EXPECT_FALSE(osText.empty());
    // OsError is 2 here, so ToRecord wrote the system text, and the cut keeps it within
    // kOsErrorStrMax.
    EXPECT_LE(osText.size(), KexoLibErrorBlock::kOsErrorStrMax);

    KexoLibErrorBlock back;
    // FromRecord ignores field 120. Every other field written comes back unchanged.
    ASSERT_TRUE(back.FromRecord(AsBytes(record)));
    EXPECT_EQ(back.Routine, e.Routine);
    EXPECT_EQ(back.Line, "socket connect");
    EXPECT_EQ(back.SqlState, "42S02");
    EXPECT_EQ(back.ColumnName, "Amount");
    EXPECT_EQ(back.RowsAffected, 3);
    EXPECT_EQ(back.LogicalError, 1);
    EXPECT_EQ(back.BaseError, KexoLibErrorBlock::kSocketConnectFailed);
    EXPECT_EQ(back.OsError, 2);
    EXPECT_EQ(back.ShmmemError, 4);

    // A record of another type is refused, so the values read just before stay in place.
    EXPECT_FALSE(back.FromRecord(AsBytes("PINR\x08\0\0\0")));
    EXPECT_EQ(back.OsError, 2);  // unchanged
}

TEST(KexoLibErrorBlockTest, DescribeTexts) {
    const struct {
        std::int32_t logical, base, os;
        const char* text;
    } cases[] = {
        {1, 0, 0, "R(L) Host Offline"},
        {3, 0, 0, "R(L) Host is online, but not KEXO enabled"},
        {4, 0, 0, "R(L) No Host has been specified"},
        {7, 0, 0, "R(L) LogicalError=7"},
        {1, 9000000, 0, "R(L) Host Offline No socket handles available"},
        {1, 9000001, 10061, "R(L) Host Offline WinSockError=10061"},
        {1, 12, 0, "R(L) Host Offline BaseError=12"},
    };
    for (const auto& c : cases) {
        KexoLibErrorBlock e;
        e.Routine = "R";
        e.Line = "L";
        e.LogicalError = c.logical;
        e.BaseError = c.base;
        e.OsError = c.os;
        EXPECT_EQ(e.Describe(), c.text);
    }
}

TEST(KexoLibErrorBlockTest, ErrorReplyFieldsThroughTheIntegerRule) {
    KexoLibClient k;
    k.BeginRecord("KXER");
    k.AddInt(1, 2);
    k.AddString(2, "9000001");
    k.AddDouble(3, 10060.7);
    k.AddInt(1, 99);  // only the first occurrence counts
    KexoLibErrorBlock e;
    e.FromErrorReply(RecordFields(k.TxRecord()));
    EXPECT_EQ(e.LogicalError, 2);
    // A text field holding digits is converted to its integer value.
    EXPECT_EQ(e.BaseError, 9000001);
    // The double 10060.7 yields 10060, so the fraction is dropped, not rounded.
    EXPECT_EQ(e.OsError, 10060);
}

}  // namespace
}  // namespace net
