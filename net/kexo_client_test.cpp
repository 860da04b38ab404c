/*
 * Checks that KexoLibClient builds records the way the field reader expects. Each test builds a
 * record with BeginRecord and the Add methods, then reads it back with FieldWalker or the client's
 * getters. The tests cover the length slots kept current as the buffer grows, nested records and
 * replies, the duplicate-field status, each fixed type, and values added from base::FieldValue.
 * They also cover attaching outside buffers by borrowing or copying, Reset, and the reply-type
 * getters.
 */
#include "net/kexo_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a range into an owned vector so that two records can be compared with == after the client
// has changed its buffer.
Bytes Of(ByteRange r) { return Bytes(r.begin(), r.end()); }

// A record's 32-bit total length follows its four type characters, at offset 4.
std::uint32_t StatedLength(ByteRange record) { return LoadU32(record.data() + 4); }

TEST(KexoLibClientBuilderTest, LengthSlotsFollowEveryFieldThroughGrowth) {
    KexoLibClient c;
    c.BeginRecord("GROW");
    // Enough fields to move from the built-in buffer through several heap blocks.
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(c.AddString(static_cast<std::uint32_t>(i % 300), "some text"));
        // Checking after every add makes a length slot that was not updated when the buffer moved
        // fail at the step where it happened.
        ASSERT_EQ(StatedLength(c.TxRecord()), c.TxRecord().size());
    }
    std::int32_t count = 0;
    // RecordFields skips the 8-byte header, so the walk sees only the 5000 string fields.
    FieldWalker walker(RecordFields(c.TxRecord()));
    KexoField f;
    while (walker.Next(f)) {
        ASSERT_EQ(f.text(), "some text");
        ++count;
    }
    EXPECT_EQ(count, 5000);
}

TEST(KexoLibClientBuilderTest, NestedRecordStaysOpenUntilReplaced) {
    KexoLibClient c;
    c.BeginRecord("OUTR");
    c.AddInt(1, 1);
    c.OpenNested("NST1");
    c.AddInt(2, 2);
    c.AddInt(3, 3);
    ByteRange r = c.TxRecord();
    // The 8-byte header plus the 6-byte int field put the "+" byte at 14. Four type characters
    // follow, so the length sits at 19. It counts the nested header of 8 plus two 6-byte int
    // fields, which is 20.
    EXPECT_EQ(LoadU32(r.data() + 14 + 5), 8u + 12u);  // counted from the nested type
    c.OpenNested("NST2");  // closes the first
    c.AddInt(4, 4);
    c.CloseNested();
    c.AddInt(5, 5);

    KexoLibClient n1, n2;
    ASSERT_TRUE(c.FindNested("NST1", 0, n1, true));
    ASSERT_TRUE(c.FindNested("NST2", 0, n2, true));
    std::int32_t v;
    // Field 3 went into the first nested record and field 4 into the second, so each record sees
    // only its own fields.
    EXPECT_TRUE(n1.GetInt(3, v));
    EXPECT_FALSE(n1.GetInt(4, v));
    EXPECT_TRUE(n2.GetInt(4, v));
    // Field 5 was added after CloseNested, so it belongs to the outer record and not to NST2.
    EXPECT_FALSE(n2.GetInt(5, v));
    EXPECT_TRUE(c.GetInt(5, v));
    EXPECT_EQ(StatedLength(c.TxRecord()), c.TxRecord().size());
}

TEST(KexoLibClientBuilderTest, NestedCopyCarriesRequestAndReply) {
    KexoLibClient request;
    request.BeginRecord("PINB");
    request.AddString(19, "sales.total");
    KexoLibClient reply;
    reply.BeginRecord("PINR");
    reply.AddInt(3, 42);
    request.SetReply(reply.TxRecord());

    KexoLibClient outer;
    outer.BeginRecord("LOGR");
    ASSERT_TRUE(outer.AddNestedCopy(request));
    KexoLibClient a, b;
    // With an empty type, the index picks nested records in the order they were written: 0 is the
    // request and 1 is the reply attached by SetReply.
    ASSERT_TRUE(outer.FindNested("", 0, a, true));
    ASSERT_TRUE(outer.FindNested("", 1, b, true));
    EXPECT_EQ(Of(a.TxRecord()), Of(request.TxRecord()));
    EXPECT_EQ(Of(b.TxRecord()), Of(reply.TxRecord()));
}

TEST(KexoLibClientBuilderTest, DuplicateCheckFlagsButStillAdds) {
    KexoLibClient c;
    c.BeginRecord("DUPL");
    c.AddInt(7, 1);
    c.AddInt(7, 2);
    EXPECT_EQ(c.builderStatus(), 0u);  // off after construction
    c.SetDuplicateCheck(true);
    c.AddInt(8, 1);
    EXPECT_EQ(c.builderStatus(), 0u);
    c.AddString(8, "again");
    // Adding id 8 a second time sets the flag even though the first field was an int and this one
    // is a string. The field is still stored, and index 1 reads it.
    EXPECT_EQ(c.builderStatus(), KexoLibClient::kStatusDuplicateField);
    std::string text;
    EXPECT_TRUE(c.GetText(8, 1, text, false));
    EXPECT_EQ(text, "again");
}

TEST(KexoLibClientBuilderTest, FixedTypesAndEmptyStrings) {
    KexoLibClient c;
    c.BeginRecord("FIXD");
    EXPECT_TRUE(c.AddFixed(1, 'Q', "0123456789abcdef", 16));
    EXPECT_TRUE(c.AddFixed(2, 'C', "xyz", 3));         // cut to the type's 2 bytes
    EXPECT_TRUE(c.AddFixed(3, 'E', "\x01", 1));        // padded with zeros
    EXPECT_TRUE(c.AddFixed(4, 's', "abc", 3));         // lowercase s: a 4-byte length first
    EXPECT_TRUE(c.AddFixed(5, '!', "\x41\x01", 2));    // a group holding "A" field 1
    EXPECT_FALSE(c.AddFixed(300, '8', nullptr, 32));   // "8" has only the one-byte id form
    // A type letter the builder does not know is refused.
    EXPECT_FALSE(c.AddFixed(6, '?', "x", 1));
    // A null pointer gives an empty string field despite the stated length of 5.
    EXPECT_TRUE(c.AddString(7, nullptr, 5));
    EXPECT_TRUE(c.AddString(8, "abc", -1));
    EXPECT_TRUE(c.AddString(9, u"wide \u00e9\u4e2d"));

    KexoField f;
    ASSERT_TRUE(c.GetData(2, 0, f));
    EXPECT_EQ(f.text(), "xy");
    std::int32_t v;
    ASSERT_TRUE(c.GetInt(3, v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(c.GetData(4, 0, f));
    EXPECT_EQ(f.type, 's');
    // The header is 8 bytes, field 1 takes 2 + 16, field 2 takes 2 + 2 and field 3 takes 2 + 4.
    // That is 36, the type byte of field 4.
    EXPECT_EQ(c.TxRecord()[8 + 2 + 16 + 2 + 2 + 2 + 4], 's');
    ASSERT_TRUE(c.GetData(5, 0, f));
    EXPECT_EQ(f.type, '!');
    // For a group, the reported length covers only the inner bytes after its 8-byte id and length
    // words.
    EXPECT_EQ(f.length, 2u);
    ASSERT_TRUE(c.GetData(7, 0, f));
    EXPECT_EQ(f.length, 0u);
    ASSERT_TRUE(c.GetData(8, 0, f));
    EXPECT_EQ(f.length, 0u);
    std::string text;
    ASSERT_TRUE(c.GetText(9, 0, text, false));
    EXPECT_EQ(text, "wide \xE9?");  // the Linux workbench's ANSI code page is Windows-1252
}

TEST(KexoLibClientBuilderTest, FieldsNeedARecord) {
    KexoLibClient c;
    EXPECT_FALSE(c.AddInt(1, 1));
    EXPECT_TRUE(c.TxBuffer().empty());
    c.BeginRecord("AB");  // short types are padded
    // A record with no fields states a length of 8, its header alone.
    EXPECT_EQ(Of(c.TxRecord()), (Bytes{'A', 'B', 0, 0, 8, 0, 0, 0}));
}

TEST(KexoLibClientBuilderTest, SeveralRecordsBackToBack) {
    KexoLibClient c;
    c.BeginRecord("ONE_");
    c.AddInt(1, 1);
    c.OpenNested("NEST");
    c.BeginRecord("TWO_");  // closes the nested record
    c.AddInt(2, 2);
    ByteRange all = c.TxBuffer();
    // First record: header 8, int 6, and the open nested record as its "+" byte plus an 8-byte
    // header, 9. Second record: header 8 and int 6.
    ASSERT_EQ(all.size(), 8u + 6u + 9u + 8u + 6u);
    EXPECT_EQ(StatedLength(all), 23u);
    // BeginRecord closed the nested record before any field was added, so its length is its header
    // alone.
    EXPECT_EQ(LoadU32(all.data() + 14 + 5), 8u);
    // The second record starts right after the first record's 23 bytes.
    EXPECT_EQ(StatedLength(all.subspan(23)), 14u);
    EXPECT_TRUE(c.HasField(2));
    EXPECT_FALSE(c.HasField(1));  // HasField looks at the current record only
}

TEST(KexoLibClientBuilderTest, AddValueByStorageAndType) {
    base::CalendarRecord t;
    t.year = 2018;
    t.month = 9;
    t.day = 17;
    t.hour = 10;
    t.minute = 55;
    t.second = 45;
    const struct {
        base::FieldValue value;
        char type;
        std::string text;
    } cases[] = {
        {base::FieldValue(), 'A', ""},
        {base::FieldValue::MakeNull(), 'A', ""},
        {base::FieldValue::FromInt32(-3), 'E', "-3"},
        {base::FieldValue::FromInt64(1LL << 40), 'I', "1099511627776"},
        {base::FieldValue::FromMoney(12345678), 'i', "1234.567800"},
        {base::FieldValue::FromDouble(0.25), 'i', "0.250000"},
        {base::FieldValue::FromCalendar(t, base::type_code::kTimestamp), 'y', "17/09/2018 10:55:45"},
        {base::FieldValue::FromCalendar(t), '.', "17/09/2018 10:55:45"},
        {base::FieldValue::FromOleDate(43360.5), '.', "17/09/2018 12:00:00"},
        {base::FieldValue::FromBytes("text"), 's', "text"},
    };
    // The expected texts show money 12345678 read back as 1234.567800, scaled by 10000 and stored
    // as type "i", and the OLE date 43360.5 read back at 12:00:00.
    for (const auto& c : cases) {
        KexoLibClient client;
        client.BeginRecord("VALS");
        ASSERT_TRUE(client.AddValue(1, c.value));
        base::FieldValue back;
        KexoField f;
        ASSERT_TRUE(client.GetData(1, 0, f));
        // The stored type letter is checked on its own, because a round trip through GetValue
        // could hide a wrong type.
        EXPECT_EQ(f.type, c.type) << c.text;
        ASSERT_TRUE(client.GetValue(1, 0, back));
        EXPECT_EQ(back.Text(), c.text);
    }
}

TEST(AttachTxBufferTest, CopyAndBorrow) {
    KexoLibClient source;
    source.BeginRecord("SRCE");
    source.AddInt(1, 10);
    Bytes bytes = Of(source.TxRecord());
    bytes.push_back(0xEE);  // trailing bytes after the record

    KexoLibClient borrowed;
    borrowed.AttachTxBuffer(bytes.data(), bytes.size(), false);
    EXPECT_EQ(borrowed.TxBuffer().data(), bytes.data());
    EXPECT_EQ(borrowed.TxBuffer().size(), bytes.size() - 1);  // bounded by the record's own length
    std::int32_t v;
    EXPECT_TRUE(borrowed.GetInt(1, v));
    EXPECT_EQ(v, 10);
    // Adding to a borrowed record copies it first; the caller's bytes stay as they were.
    const Bytes before = bytes;
    EXPECT_TRUE(borrowed.AddInt(2, 20));
    EXPECT_EQ(bytes, before);
    EXPECT_TRUE(borrowed.GetInt(2, v));
    // The original 14 bytes (header 8 plus one 6-byte int) plus the new 6-byte int.
    EXPECT_EQ(StatedLength(borrowed.TxRecord()), 20u);

    KexoLibClient copied;
    copied.AttachTxBuffer(bytes.data(), bytes.size(), true);
    EXPECT_NE(copied.TxBuffer().data(), bytes.data());
    // A copy keeps every byte given, including the trailing one, while a borrow was bounded by the
    // record's stated length.
    EXPECT_EQ(copied.TxBuffer().size(), bytes.size());
    EXPECT_TRUE(copied.GetInt(1, v));

    KexoLibClient tiny;
    tiny.BeginRecord("OLD_");
    tiny.AttachTxBuffer(bytes.data(), 7, true);  // fewer than 8 bytes just reset
    EXPECT_TRUE(tiny.TxBuffer().empty());
}

TEST(KexoLibClientTest, ResetEmptiesBothSides) {
    KexoLibClient c;
    c.BeginRecord("REQT");
    c.AddInt(1, 1);
    c.SetReply(c.TxRecord());
    c.SetStatusBits(KexoLibClient::kStatusTimedOut);
    c.Reset();
    EXPECT_TRUE(c.TxBuffer().empty());
    EXPECT_EQ(c.ReplyLength(), 0u);
    EXPECT_EQ(c.status(), 0u);
    // Reset also clears the status bits and turns short strings back on.
    EXPECT_TRUE(c.shortStrings());
}

TEST(KexoLibClientTest, ReplyTypeIsTheReplysOwnAndEmptyWithoutOne) {
    KexoLibClient c;
    c.BeginRecord("PINB");
    c.AddInt(19, 1);
    EXPECT_EQ(c.AnswerType(), "PINB");  // the getters read the request while no reply is held
    EXPECT_EQ(c.ReplyType(), "");
    Bytes record = {'Q', 'E', 'R', 'R', 8, 0, 0, 0};
    c.SetReply(ByteRange(record));
    EXPECT_EQ(c.ReplyType(), "QERR");
    record[0] = record[1] = record[2] = record[3] = 0;  // a record without a type
    c.SetReply(ByteRange(record));
    EXPECT_EQ(c.ReplyType(), "");
    c.SetReply(ByteRange(record.data(), 7));  // shorter than a header
    EXPECT_EQ(c.ReplyType(), "");
}

}  // namespace
}  // namespace net
