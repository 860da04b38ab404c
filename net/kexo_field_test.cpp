/*
 * Tests the binary record form that KexoLibClient writes and FieldWalker reads back. Records are
 * built either through the client or as literal bytes with Record, then compared byte for byte or
 * reduced by Walk to the id, type letter and length of each field. The tests pin the header
 * layout, the one-byte and four-byte id and length forms, the value text of each field type,
 * metadata blocks and typed values. They also check that any stated length overrunning its
 * container ends the walk, keeping only the fields before it.
 */
#include "net/kexo_field.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/compact_time.h"
#include "net/kexo_client.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the range into a vector so EXPECT_EQ can compare it with literal bytes.
Bytes Of(ByteRange r) { return Bytes(r.begin(), r.end()); }

// A record from literal field bytes, with a correct header.
Bytes Record(std::string_view type, const Bytes& fields) {
    // The type's bytes fill the first four header bytes; resizing to 8 zeroes the length word
    // before it is stored.
    Bytes r(type.begin(), type.end());
    r.resize(8);
    // The stated length counts the 8-byte header, so 12 field bytes give 20.
    StoreU32(r.data() + 4, static_cast<std::uint32_t>(8 + fields.size()));
    r.insert(r.end(), fields.begin(), fields.end());
    return r;
}

// One walked field reduced to what the layout tests compare, with a defaulted equality.
struct Seen {
    std::uint32_t id;
    char type;
    std::uint32_t length;
    bool operator==(const Seen&) const = default;
};

// gtest prints Seen values through this overload when an expectation fails.
void PrintTo(const Seen& s, std::ostream* os) { *os << "{" << s.id << ",'" << s.type << "'," << s.length << "}"; }

// Stops at the first false from Next, so a damaged field hides itself and everything after it.
std::vector<Seen> Walk(ByteRange record) {
    std::vector<Seen> out;
    FieldWalker walker(RecordFields(record));
    KexoField f;
    while (walker.Next(f)) out.push_back({f.id, f.type, f.length});
    return out;
}

TEST(RecordLayoutTest, HeaderAndIdForms) {
    KexoLibClient c;
    c.BeginRecord("PREQ");
    // The length word is little-endian and counts the header itself.
    EXPECT_EQ(Of(c.TxRecord()), (Bytes{'P', 'R', 'E', 'Q', 8, 0, 0, 0}));  // an empty record is 8 bytes

    c.AddInt(255, 7);
    c.AddInt(256, 7);
    // With short strings off, even a one-byte text takes the four-byte length form "s".
    c.SetShortStrings(false);
    c.AddString(256, "x");
    c.SetShortStrings(true);
    c.AddString(256, "y");
    // Setting bit 7 of the type letter marks a four-byte id: 'E' 0x45 becomes 0xC5, 's' becomes
    // 0xF3, 't' becomes 0xF4.
    const Bytes expected = Record("PREQ", {'E', 0xFF, 7, 0, 0, 0,                  // id 255: one byte
                                           0xC5, 0, 1, 0, 0, 7, 0, 0, 0,           // id 256: bit 7, four bytes
                                           0xF3, 0, 1, 0, 0, 1, 0, 0, 0, 'x',      // "s"
                                           0xF4, 0, 1, 0, 0, 1, 'y'});             // "t"
    EXPECT_EQ(Of(c.TxRecord()), expected);
    // The walker reports a short "t" text as 's', so callers see one text type.
    EXPECT_EQ(Walk(c.TxRecord()), (std::vector<Seen>{{255, 'E', 4}, {256, 'E', 4}, {256, 's', 1}, {256, 's', 1}}));
}

TEST(RecordLayoutTest, ShortStringLimitIs127Bytes) {
    KexoLibClient c;
    c.BeginRecord("TEXT");
    c.AddString(1, std::string(127, 'a'));
    c.AddString(2, std::string(128, 'b'));
    ByteRange r = c.TxRecord();
    // 127 bytes still fit the one-byte length of "t".
    EXPECT_EQ(r[8], 't');
    EXPECT_EQ(r[10], 127);
    // The second field starts after the header (8), the first field's type, id and length bytes
    // (3) and its 127 text bytes, giving 138.
    const std::size_t second = 8 + 3 + 127;
    EXPECT_EQ(r[second], 's');
    // Its length word follows the type letter and the one-byte id.
    EXPECT_EQ(LoadU32(r.data() + second + 2), 128u);
    EXPECT_EQ(Walk(r), (std::vector<Seen>{{1, 's', 127}, {2, 's', 128}}));
}

TEST(RecordLayoutTest, CompactDateTime) {
    // Encoding and decoding are checked as a round trip over the same six parts.
    EXPECT_EQ(EncodeCompactDateTime(2018, 9, 17, 10, 55, 45), 0x3662ADEDu);
    base::CalendarRecord c = DecodeCompactDateTime(0x3662ADED);
    EXPECT_EQ(c.year, 2018);
    EXPECT_EQ(c.month, 9);
    EXPECT_EQ(c.day, 17);
    EXPECT_EQ(c.hour, 10);
    EXPECT_EQ(c.minute, 55);
    EXPECT_EQ(c.second, 45);
}

TEST(NextFieldTest, ReadsEveryTypeWithItsLengthAndValue) {
    KexoLibClient c;
    c.BeginRecord("ALLT");
    c.AddNull(1);
    c.AddByte(2, 'x');
    c.AddInt(3, -5);
    c.AddInt64(4, -9000000000LL);
    c.AddFixed(5, 'M', "abcdefghijkl", 12);
    c.AddDouble(6, 2.5);
    c.AddRaw(7, "\x01\x02", 2);
    base::CalendarRecord t;
    t.year = 2018;
    t.month = 9;
    t.day = 17;
    t.hour = 10;
    t.minute = 55;
    t.second = 45;
    t.millisecond = 250;
    c.AddUtcTime(8, t);
    c.AddDateTime(9, t);
    // Only the first byte is 1; the other 31 are zero.
    std::uint8_t block[32] = {1};
    c.AddFixed(10, '8', block, 32);
    c.AddDecimal(11, "-0.5");
    const std::int32_t four = 44;
    // The int's four bytes are passed in host order as the payload.
    c.AddTypedValue(12, 4, 7, ByteRange(reinterpret_cast<const std::uint8_t*>(&four), 4));
    c.AddTypedValue(13, 99, 70000, AsBytes("payload"));
    KexoLibClient inner;
    inner.BeginRecord("INNR");
    inner.AddInt(1, 1);
    c.AddGroup(14, RecordFields(inner.TxRecord()));
    c.AddNestedCopy(inner);
    c.AddFiller();
    c.AddFixed(15, 'Y', nullptr, 0);

    // Listed lengths are payload sizes: the group holds the inner record's 6 field bytes, and the
    // nested copy adds its 8-byte header, giving 14.
    const std::vector<Seen> expected = {
        {1, 'A', 0},   {2, 'B', 1},   {3, 'E', 4},  {4, 'I', 8},  {5, 'M', 12},          {6, 'i', 8},
        {7, 'r', 2},   {8, 'y', 15},  {9, '.', 4},  {10, '8', 32}, {11, '#', 3},         {12, 'j', 4},
        {13, 'j', 7},  {14, '!', 6},  {kNestedRecordId, '+', 14},   {0, '-', 0},          {15, 'Y', 24},
    };
    EXPECT_EQ(Walk(c.TxRecord()), expected);

    // Values.
    FieldWalker walker(RecordFields(c.TxRecord()));
    KexoField f;
    base::FieldValue v;
    std::vector<std::string> texts;
    while (walker.Next(f, &v)) texts.push_back(v.Text());
    // texts follows field order, so index 0 is the null field and index 7 the UTC time.
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "x");
    EXPECT_EQ(texts[2], "-5");
    EXPECT_EQ(texts[3], "-9000000000");
    EXPECT_EQ(texts[5], "2.500000");
    // Milliseconds do not appear in the text.
    EXPECT_EQ(texts[7], "17/09/2018 10:55:45");  // a time stamp: the user's date and time forms
    EXPECT_EQ(texts[8], "17/09/2018 10:55:45");
    EXPECT_EQ(texts[10], "-0.500000");
    EXPECT_EQ(texts[11], "44");
    EXPECT_EQ(texts[12], "payload");
}

TEST(NextFieldTest, TypedValueCarriesSubtypeAndParam) {
    KexoLibClient c;
    c.BeginRecord("JTST");
    c.AddTypedValue(300, 99, 70000, AsBytes("abc"));
    std::string big(300, 'z');
    c.AddTypedValue(2, 7, 1, AsBytes(big));
    ByteRange r = c.TxRecord();
    // 'j', L, F = (id in 2 bytes - 1) | (param in 3 bytes - 1) << 2, id, S, P, payload
    EXPECT_EQ(Of(r.subspan(8, 12)), (Bytes{'j', 10, 0x09, 0x2C, 0x01, 99, 0x70, 0x11, 0x01, 'a', 'b', 'c'}));
    // Offset 20 is 8 + 12; 0xEA is 'j' 0x6A with bit 7 set.
    EXPECT_EQ(r[20], 0xEA);  // a long typed value has a four-byte length
    FieldWalker walker(RecordFields(r));
    KexoField f;
    base::FieldValue v;
    ASSERT_TRUE(walker.Next(f, &v));
    EXPECT_EQ(f.subtype, 99);
    EXPECT_EQ(f.param, 70000u);
    EXPECT_EQ(v.type(), 99u);
    EXPECT_EQ(v.param(), 70000u);
    ASSERT_TRUE(walker.Next(f, &v));
    EXPECT_EQ(f.length, 300u);
    EXPECT_EQ(v.Bytes(), big);
}

// MetadataText and MetadataField append entries to one string, which becomes the payload of one
// metadata block.
TEST(NextFieldTest, MetadataBlockWithAndWithoutTarget) {
    KexoLibClient fieldSource;
    fieldSource.BeginRecord("SRCE");
    fieldSource.AddInt(42, 99);
    std::string entries;
    KexoLibClient::MetadataText(entries, 7, "name");
    KexoLibClient::MetadataText(entries, 0x85, "long form");
    KexoLibClient::MetadataField(entries, RecordFields(fieldSource.TxRecord()));
    KexoLibClient c;
    c.BeginRecord("MTST");
    c.AddMetadata(AsBytes(entries));
    c.AddInt(1, 1);

    // Without a target: the first complete field stands for the block; the walk goes on after it.
    EXPECT_EQ(Walk(c.TxRecord()), (std::vector<Seen>{{42, 'E', 4}, {1, 'E', 4}}));

    // With a target: the block becomes a META record.
    KexoLibClient meta;
    FieldWalker walker(RecordFields(c.TxRecord()));
    KexoField f;
    ASSERT_TRUE(walker.Next(f, nullptr, &meta));
    EXPECT_EQ(f.type, '*');
    EXPECT_EQ(RecordType(meta.TxRecord()), "META");
    // In the META record the copied field's id 42 is stored under 256 and its value 99 under 1,
    // after the two text entries.
    EXPECT_EQ(Walk(meta.TxRecord()), (std::vector<Seen>{{7, 's', 4}, {0x85, 's', 9}, {256, 'E', 4}, {1, 'E', 4}}));
    std::int32_t v = 0;
    EXPECT_TRUE(meta.GetInt(256, v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(meta.GetInt(1, v));
    EXPECT_EQ(v, 99);
}

// Damaged bytes: every stated length is checked against its container, and the walk ends there with
// the fields before the damage intact.
TEST(NextFieldTest, OverrunsEndTheWalk) {
    // One intact field comes before each damage case, so every case must walk to exactly this
    // field.
    const Bytes good = {'E', 1, 5, 0, 0, 0};
    const struct {
        const char* name;
        Bytes damaged;
    } cases[] = {
        {"unknown type", {'~', 2}},
        {"fixed value cut short", {'E', 2, 1, 2}},
        {"wide id cut short", {0xC5, 2, 0}},
        {"text length past the end", {'s', 2, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"short text length past the end", {'t', 2, 5, 'a'}},
        {"raw length past the end", {'r', 2, 9, 0, 0, 0}},
        {"group total past the end", {'!', 2, 0, 0, 0, 0x40, 0, 0, 0}},
        {"group total below its header", {'!', 2, 0, 0, 0, 4, 0, 0, 0}},
        {"nested length past the end", {'+', 'N', 'E', 'S', 'T', 0x20, 0, 0, 0}},
        {"nested length below its header", {'+', 'N', 'E', 'S', 'T', 0, 0, 0, 0}},
        {"metadata length past the end", {'*', 0x20, 0, 0, 0}},
        {"metadata length below its word", {'*', 0, 0, 0, 0}},
        {"metadata entry past the block", {'*', 7, 0, 0, 0, 5, 9, 'a'}},
        {"metadata field past the block", {'*', 7, 0, 0, 0, 1, 'E', 1}},
        {"typed value past the end", {'j', 0x40, 0, 1, 4, 0}},
        {"typed value too short for its header", {'j', 2, 0x0F, 1}},
        {"decimal digits past the end", {'#', 0x18, 2, 0x12}},
        {"long decimal count past the end", {'#', 0x21}},
        {"wide 8", {0xB8, 0, 0, 0, 1}},
        {"wide nested", {0xAB, 'N', 'E', 'S', 'T', 8, 0, 0, 0}},
    };
    // Each case gets its own record, so one damage case cannot hide another.
    for (const auto& c : cases) {
        Bytes fields = good;
        fields.insert(fields.end(), c.damaged.begin(), c.damaged.end());
        const Bytes record = Record("DAMG", fields);
        EXPECT_EQ(Walk(record), (std::vector<Seen>{{1, 'E', 4}})) << c.name;
    }
}

TEST(NextFieldTest, UnknownTypeHidesEverythingAfterIt) {
    // 0x7F has no known layout, so the walker cannot find where the next field starts.
    const Bytes record = Record("UNKN", {'E', 1, 5, 0, 0, 0, 0x7F, 'E', 2, 6, 0, 0, 0});
    EXPECT_EQ(Walk(record), (std::vector<Seen>{{1, 'E', 4}}));
}

TEST(NextFieldTest, ZeroLengthFieldsStillAdvance) {
    // The filler is the single byte '-'; "A" carries an id but no value, while empty "t" and "s"
    // texts keep their length bytes.
    const Bytes record = Record("ZERO", {'-', '-', 'A', 1, 't', 2, 0, 's', 3, 0, 0, 0, 0, '-'});
    EXPECT_EQ(Walk(record),
              (std::vector<Seen>{{0, '-', 0}, {0, '-', 0}, {1, 'A', 0}, {2, 's', 0}, {3, 's', 0}, {0, '-', 0}}));
}

TEST(RecordFieldsTest, StatedLengthBoundsTheFields) {
    Bytes r = Record("RECD", {'E', 1, 5, 0, 0, 0, 'E', 2, 6, 0, 0, 0});
    // Twelve field bytes, with stated length 20 minus the header.
    EXPECT_EQ(RecordFields(r).size(), 12u);
    StoreU32(r.data() + 4, 14);  // a shorter stated length hides the second field
    EXPECT_EQ(Walk(r), (std::vector<Seen>{{1, 'E', 4}}));
    // A stated length of 999 is clipped to the 20 bytes actually given.
    StoreU32(r.data() + 4, 999);  // a length past the bytes given is cut to them
    EXPECT_EQ(RecordFields(r).size(), 12u);
    // A stated length below the header size gives the same 12 bytes as the full buffer.
    StoreU32(r.data() + 4, 3);
    EXPECT_EQ(RecordFields(r).size(), 12u);
    // Seven bytes cannot hold a header, so there are no fields and no type.
    EXPECT_TRUE(RecordFields(ByteRange(r.data(), 7)).empty());
    EXPECT_EQ(RecordType(ByteRange(r.data(), 7)), "");
}

}  // namespace
}  // namespace net
