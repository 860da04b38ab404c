/*
 * Tests the reply-side reading of KexoLibClient against records built with its own writer. The
 * getter tests pin the conversion rule for each field type and the clearing of outputs on failure.
 * The search tests check nested look-up by type and by occurrence, including backward jumps and a
 * range large enough to build a skip index. The array and end-of-data tests check what is kept
 * from fields 2, 7 and 11 and from COLD columns. The last test walks the same damaged bytes
 * through both decoder constructors.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "net/kexo_client.h"
#include "net/kexo_client_decoder.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a range into an owned vector, so ranges from different clients compare by content.
Bytes Of(ByteRange r) { return Bytes(r.begin(), r.end()); }

TEST(GetterTest, IntegerRuleByType) {
    KexoLibClient c;
    c.BeginRecord("INTS");
    c.AddString(1, "-42abc");
    c.AddString(2, "letters");
    c.AddInt64(3, (5LL << 32) | 7);
    c.AddDouble(4, -2.9);
    c.AddByte(5, 200);
    c.AddDecimal(6, "12.75");
    base::CalendarRecord t;
    t.year = 2018;
    t.month = 9;
    t.day = 17;
    t.hour = 10;
    t.minute = 55;
    t.second = 45;
    c.AddDateTime(7, t);
    KexoLibClient inner;
    inner.BeginRecord("GRP_");
    inner.AddString(1, "17");
    inner.AddInt(2, 99);
    c.AddGroup(8, RecordFields(inner.TxRecord()));
    inner.Reset();
    inner.BeginRecord("GRP_");
    inner.AddDouble(1, 3.0);
    inner.AddString(2, "23x");
    c.AddGroup(9, RecordFields(inner.TxRecord()));
    c.AddNull(10);
    c.AddDouble(11, 1e300);

    // Expected results per type: text parses its leading number ("-42abc" gives -42, "letters"
    // gives 0), a 64-bit value keeps its low 32 bits, a double is cut toward zero, a byte reads
    // unsigned, a decimal drops its fraction, null gives 0, and a double too large saturates at
    // INT32_MAX.
    const struct {
        std::uint32_t id;
        std::int32_t value;
    } cases[] = {
        {1, -42},  {2, 0},           {3, 7}, {4, -2}, {5, 200}, {6, 12}, {7, 0x3662ADED},
        {8, 99},   // the first B/E/I inside the group
        {9, 23},   // else the first text inside
        {10, 0},   {11, INT32_MAX},
    };
    for (const auto& k : cases) {
        std::int32_t v = -1;
        EXPECT_TRUE(c.GetInt(k.id, v)) << k.id;
        EXPECT_EQ(v, k.value) << k.id;
    }
    std::int64_t wide = 0;
    EXPECT_TRUE(c.GetInt64(3, 0, wide));
    EXPECT_EQ(wide, (5LL << 32) | 7);
    std::int32_t v = 5;
    EXPECT_FALSE(c.GetInt(99, v));
    EXPECT_EQ(v, 0);  // cleared
    // A negative occurrence fails as well.
    EXPECT_FALSE(c.GetInt(1, -1, v));
}

TEST(GetterTest, DoubleRuleByType) {
    KexoLibClient c;
    c.BeginRecord("DBLS");
    c.AddDecimal(1, "-123.45");
    c.AddDouble(2, 0.125);
    c.AddString(3, " 2.5e2xyz");
    c.AddInt(4, -8);
    c.AddInt64(5, 1LL << 40);
    c.AddNull(6);
    // Text parsing skips leading blanks and stops at the first character that cannot continue the
    // number, so " 2.5e2xyz" gives 250. Integers, including 2^40, widen exactly.
    const struct {
        std::uint32_t id;
        double value;
    } cases[] = {{1, -123.45}, {2, 0.125}, {3, 250.0}, {4, -8.0}, {5, 1099511627776.0}, {6, 0.0}};
    for (const auto& k : cases) {
        double d = -1;
        EXPECT_TRUE(c.GetDouble(k.id, d)) << k.id;
        EXPECT_DOUBLE_EQ(d, k.value) << k.id;
    }
}

TEST(GetterTest, TextCopiesAndConverts) {
    KexoLibClient c;
    c.BeginRecord("TEXT");
    c.AddString(1, "first");
    c.AddString(1, "second");
    c.AddInt(2, 42);
    c.AddString(3, "abcdefgh");

    char buf[16];
    // Occurrence 1 of id 1 is the second field added with that id.
    EXPECT_TRUE(c.GetText(1, 1, buf, sizeof buf, false));
    EXPECT_STREQ(buf, "second");
    // With convert set, an int field comes back as decimal text.
    EXPECT_TRUE(c.GetText(2, buf, sizeof buf, true));
    EXPECT_STREQ(buf, "42");
    EXPECT_TRUE(c.GetText(3, buf, 5, false));
    EXPECT_STREQ(buf, "abcd");  // cut to size - 1
    buf[0] = 'z';
    EXPECT_TRUE(c.GetText(3, buf, 1, false));
    EXPECT_STREQ(buf, "");  // size 1: empty even though present
    // Filled with other text first, to show that a failed look-up still clears the buffer.
    std::memcpy(buf, "dirty", 6);
    EXPECT_FALSE(c.GetText(9, buf, sizeof buf, true));
    EXPECT_STREQ(buf, "");  // cleared when absent
    std::string raw;
    EXPECT_TRUE(c.GetText(2, 0, raw, false));
    EXPECT_EQ(raw, std::string("\x2A\0\0\0", 4));  // without convert: the field's bytes
}

TEST(GetterTest, ReplyFirstElseTransmitRecord) {
    KexoLibClient c;
    c.BeginRecord("REQT");
    c.AddInt(1, 11);
    std::int32_t v;
    ASSERT_TRUE(c.GetInt(1, v));  // no reply: the request being built answers
    EXPECT_EQ(v, 11);
    EXPECT_EQ(c.AnswerType(), "REQT");

    KexoLibClient reply;
    reply.BeginRecord("PINR");
    reply.AddInt(1, 22);
    // Once a reply is set, it hides the transmit record from every getter.
    c.SetReply(reply.TxRecord());
    ASSERT_TRUE(c.GetInt(1, v));
    EXPECT_EQ(v, 22);
    EXPECT_EQ(c.AnswerType(), "PINR");
    // ReplyStart and ReplyLength expose the whole stored reply, byte for byte as sent.
    EXPECT_EQ(Of(ByteRange(c.ReplyStart(), c.ReplyLength())), Of(reply.TxRecord()));

    c.SetReply(ByteRange(reply.TxRecord().data(), 5));  // a reply too short for a header has no fields
    EXPECT_FALSE(c.GetInt(1, v));
    // AnswerType follows the reply too, so the short reply reports an empty type rather than
    // "REQT".
    EXPECT_EQ(c.AnswerType(), "");
}

TEST(GetterTest, DamagedReplyYieldsTheFieldsBeforeTheDamage) {
    KexoLibClient reply;
    reply.BeginRecord("PINR");
    reply.AddInt(1, 5);
    reply.AddString(2, std::string(200, 'x'));
    reply.AddInt(3, 6);
    Bytes bytes = Of(reply.TxRecord());
    StoreU32(bytes.data() + 8 + 6 + 2, 0x7FFFFFFF);  // the text's length now runs far past the end
    KexoLibClient c;
    c.AttachTxBuffer(bytes.data(), bytes.size(), false);
    std::int32_t v;
    // Field 1 lies before the damage and is still found. Fields 2 and 3 lie at or after it and are
    // not; the nested search fails, and ToXml still returns text.
    EXPECT_TRUE(c.GetInt(1, v));
    std::string text;
    EXPECT_FALSE(c.GetText(2, 0, text, true));
    EXPECT_FALSE(c.GetInt(3, v));
    KexoLibClient target;
    EXPECT_FALSE(c.FindNested("", 0, target, false));
    EXPECT_FALSE(c.ToXml().empty());
}

// A record of nested records: types cycle A, B, C; each carries its running index in field 1.
KexoLibClient NestedRecords(int count, std::size_t padding) {
    KexoLibClient c;
    c.BeginRecord("LIST");
    const std::string pad(padding, 'p');
    for (int i = 0; i < count; ++i) {
        // Types cycle NSTA, NSTB, NSTC, so occurrence p of NSTB is record 3p + 1.
        const char type[5] = {'N', 'S', 'T', static_cast<char>('A' + i % 3), 0};
        c.OpenNested(type);
        c.AddInt(1, i);
        if (padding) c.AddString(2, pad);
        c.AddInt(3, i % 3);  // the type's own occurrence counter follows as i / 3
    }
    c.CloseNested();
    c.AddInt(9, -1);  // a plain field between nested records does not count
    return c;
}

int IndexOf(const KexoLibClient& nested) {
    // Left at -1 when the nested record has no field 1.
    std::int32_t v = -1;
    nested.GetInt(1, v);
    return v;
}

TEST(FindNestedTest, ByTypeAndAnyType) {
    KexoLibClient c = NestedRecords(10, 0);
    KexoLibClient n;
    // Occurrence 2 of NSTB is record 3 * 2 + 1 = 7.
    ASSERT_TRUE(c.FindNested("NSTB", 2, n, false));
    EXPECT_EQ(IndexOf(n), 7);
    ASSERT_TRUE(c.FindNested("", 9, n, true));  // an empty type counts every nested record
    EXPECT_EQ(IndexOf(n), 9);
    // Ten records hold any-type occurrences 0 to 9, so 10 is past the end.
    EXPECT_FALSE(c.FindNested("", 10, n, true));
    EXPECT_FALSE(c.FindNested("NSTD", 0, n, true));
    // A two-character type does not match as a prefix of the four-character types.
    EXPECT_FALSE(c.FindNested("NS", 0, n, true));
    EXPECT_FALSE(c.FindNested("NSTA", -1, n, true));
    EXPECT_FALSE(c.FindNested("NSTA", 0, c, true));  // not into itself
    // Out-of-order and interleaved look-ups agree with a fresh walk.
    for (int n0 : {2, 1, 2, 0, 1}) {
        // NSTA and NSTC alternate, so the remembered position always belongs to the other type and
        // each look-up walks from the start. This range is far below the index threshold.
        ASSERT_TRUE(c.FindNested("NSTA", n0, n, true));
        EXPECT_EQ(IndexOf(n), n0 * 3);
        ASSERT_TRUE(c.FindNested("NSTC", n0, n, true));
        EXPECT_EQ(IndexOf(n), n0 * 3 + 2);
    }
}

TEST(FindNestedTest, SkipIndexOverLargeRanges) {
    // 9000 nested records of about 60 bytes: above the 300,000-byte threshold, so the index is used.
    const int count = 9000;
    KexoLibClient c = NestedRecords(count, 30);
    // The range must exceed the threshold, or no skip index is built and only plain walks are
    // tested.
    ASSERT_GT(c.SearchRange().size(), KexoLibClient::kSkipIndexMinRange);
    KexoLibClient n;
    // In order.
    for (int i = 0; i < count; ++i) {
        // From i = 1 on, an any-type index over all 9000 records exists, with offsets at
        // occurrences 1999, 3999, 5999 and 7999. Each in-order step still starts from the
        // remembered position, which is nearer.
        ASSERT_TRUE(c.FindNested("", i, n, false));
        ASSERT_EQ(IndexOf(n), i);
    }
    // Random occurrences of one type and of any type, including both sides of each 2000 boundary.
    std::mt19937 rng(7);
    // Occurrence 1999 still walks from the start, while 2000 is the first to start at an indexed
    // offset. 2999 is the last NSTB, and the repeats and backward steps test the remembered
    // position against the index.
    std::vector<int> picks = {0, 1, 1998, 1999, 2000, 2001, 2998, 2999, 2999, 1999, 0};
    for (int i = 0; i < 200; ++i) picks.push_back(static_cast<int>(rng() % 3000));
    for (int p : picks) {
        ASSERT_TRUE(c.FindNested("NSTB", p, n, false)) << p;
        ASSERT_EQ(IndexOf(n), p * 3 + 1) << p;
        // p * 3 stays below 9000 for p under 3000, so the any-type picks spread over the whole
        // record.
        const int any = p * 3 % count;
        ASSERT_TRUE(c.FindNested("", any, n, false)) << any;
        ASSERT_EQ(IndexOf(n), any) << any;
    }
    // NSTB has 3000 occurrences, numbered 0 to 2999.
    EXPECT_FALSE(c.FindNested("NSTB", 3000, n, false));
    // A change to the record forgets the index and the remembered position.
    c.OpenNested("NSTB");
    c.AddInt(1, 12345);
    // The added record is occurrence 3000 of NSTB and must be found in the changed bytes.
    ASSERT_TRUE(c.FindNested("NSTB", 3000, n, false));
    EXPECT_EQ(IndexOf(n), 12345);
}

TEST(ArrayReplyTest, ElementsColumnsCountAndErrorBlock) {
    KexoLibClient a;
    a.BeginRecord("ARAY");
    // Field 2 announces 900 elements, and 900 field-7 elements follow, more than the table keeps.
    a.AddInt(2, 900);
    for (int i = 0; i < 2; ++i) {
        a.OpenNested("COLD");
        a.AddString(3, i == 0 ? "Name" : "Value");
        a.CloseNested();
    }
    for (int i = 0; i < 900; ++i) a.AddString(7, "element " + std::to_string(i));
    KexoLibErrorBlock e;
    e.LogicalError = 5;
    e.SetRoutine("Fetch");
    const std::string kleb = e.ToRecord();
    // Must not add a column; only the two COLD records count.
    a.AddNestedRecord(AsBytes(kleb));  // a nested record that is not a column
    // The same error record as raw field-11 bytes fills ErrorBlock.
    a.AddRaw(11, kleb.data(), kleb.size());

    KexoLibClient c;
    ASSERT_TRUE(c.LoadArrayReply(a.TxRecord()));
    EXPECT_TRUE(c.isArray());
    EXPECT_EQ(c.AnnouncedElementCount(), 900);
    EXPECT_EQ(c.ElementCount(), KexoLibClient::kMaxArrayElements);  // the first 832 are kept
    EXPECT_EQ(AsText(c.Element(0)), "element 0");
    EXPECT_EQ(AsText(c.Element(831)), "element 831");
    // Index 832 is past the kept elements and gives an empty range.
    EXPECT_TRUE(c.Element(832).empty());
    ASSERT_EQ(c.Columns().size(), 2u);
    EXPECT_EQ(c.Columns()[0].number, 1);
    EXPECT_EQ(c.Columns()[0].name, "Name");
    EXPECT_EQ(c.Columns()[1].number, 2);
    EXPECT_EQ(c.Columns()[1].name, "Value");
    ASSERT_TRUE(c.HasErrorBlock());
    EXPECT_EQ(c.ErrorBlock().LogicalError, 5);
    EXPECT_EQ(c.ErrorBlock().Routine, "Fetch");
}

TEST(EndOfDataReplyTest, CarriesTheErrorBlockOfField11) {
    KexoLibErrorBlock e;
    e.BaseError = 77;
    e.SetLine("step");
    KexoLibClient q;
    q.BeginRecord("QEOF");
    q.AddNestedRecord(AsBytes(e.ToRecord()));  // not field 11: ignored
    // The error record carried as a text field 11 is still read into ErrorBlock.
    q.AddString(11, e.ToRecord());

    KexoLibClient c;
    c.LoadEndOfDataReply(q.TxRecord());
    EXPECT_TRUE(c.endOfData());
    ASSERT_TRUE(c.HasErrorBlock());
    EXPECT_EQ(c.ErrorBlock().BaseError, 77);
    EXPECT_EQ(c.ErrorBlock().Line, "step");

    KexoLibClient empty;
    KexoLibClient header;
    header.BeginRecord("QEOF");
    // A header-only record stores no reply and sets no error block, yet end of data is still
    // flagged.
    empty.LoadEndOfDataReply(header.TxRecord());
    EXPECT_TRUE(empty.endOfData());
    EXPECT_EQ(empty.ReplyLength(), 0u);
    EXPECT_FALSE(empty.HasErrorBlock());
}

}  // namespace
}  // namespace net

namespace net {
namespace {

TEST(KexoLibClientDecoderTest, WalksARecordOrAClientWithValues) {
    KexoLibClient c;
    c.BeginRecord("PINR");
    c.AddInt(3, 42);
    c.AddString(4, "text");
    c.AddDecimal(5, "1.5");
    c.AddByte(6, 0);
    Bytes bytes = Of(c.TxRecord());
    bytes[bytes.size() - 3] = 0x7F;  // damage the last field: the walk ends before it

    KexoLibClientDecoder overBytes(bytes);
    EXPECT_EQ(overBytes.recordType(), "PINR");
    std::vector<std::string> seen;
    while (overBytes.Next()) seen.push_back(std::to_string(overBytes.id()) + overBytes.type() + overBytes.value().Text());
    EXPECT_EQ(seen, (std::vector<std::string>{"3E42", "4stext", "5#1.500000"}));
    EXPECT_FALSE(overBytes.Next());
    // After the end, the decoder clears its value.
    EXPECT_TRUE(overBytes.value().IsEmpty());

    KexoLibClient reply;
    reply.SetReply(bytes);
    // Built from the client, the decoder walks the reply because one is set, and yields the same
    // three fields.
    KexoLibClientDecoder overClient(reply);
    int count = 0;
    while (overClient.Next()) ++count;
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace net
